#pragma once
// The root of the layer's classes that the Parts derive from the framework's object class.

class CArchive;

/// A class that can be written to and read from an archive.
class CObject {
 public:
  virtual ~CObject() = default;
  /// Stores the object into the archive, or loads it, as the archive's direction says.
  virtual void Serialize(CArchive& archive) { (void)archive; }

 protected:
  CObject() = default;
  CObject(const CObject&) = default;
  CObject& operator=(const CObject&) = default;
};
