// The window layer's library needs one translation unit of its own before its parts arrive.
namespace vtui {
/// The layer's interface revision, for the programs that load it.
extern const int kLayerRevision = 1;
}  // namespace vtui
