#pragma once
// The processing graph: source, decoder, stabilization filter, for interlaced material the
// field generator and assembler, a compressor or the DV encoder (and DV muxer), and the AVI
// writer. Each builder stops at its first failing step with a code 0xE10mnsss: bits 16 to
// 27 the family (0x100 the graph itself, 0x101 rendering, 0x102 stabilization filter,
// 0x103 compressor and DV filters, 0x104 field filters), bits 12 to 15 the output mode
// (0 AVI, 1 DV type one, 2 DV type two), the low bits the step.

#include <atomic>
#include <string>

#include "CKVFiltergraph.h"
#include "CStabilizationJob.h"
#include "ProcessMessages.h"

/// The DV options of a DV build.
struct DvOptions {
  int dvAviFileType = 2;
  int dvResolution = 2012;
  int dvVideoFormat = 2001;
};

/// Where a run reports to and what it polls.
struct RunNotify {
  CProcessObserver* window = nullptr;
  const std::atomic<int>* stopRequested = nullptr;
};

class CVantaglideFiltergraph : public CKVFiltergraph {
 public:
  CVantaglideFiltergraph() = default;
  ~CVantaglideFiltergraph() override;

  HRESULT BuildAviGraph(CStabilizationJob& job, DWORD fourcc);
  HRESULT BuildDvGraphType1(CStabilizationJob& job, const DvOptions& dv, DWORD fourcc);
  HRESULT BuildDvGraphType2(CStabilizationJob& job, const DvOptions& dv, DWORD fourcc);
  /// Passes the job's target window, modes and ranges to the stabilization filter.
  HRESULT ConfigureStabilizer(const CStabilizationJob& job);
  /// Reconfigures the stabilization filter with its output disconnected, then reconnects.
  HRESULT ReconnectStabilizer(const CStabilizationJob& job);
  HRESULT ConfigureMuxInterleaving(IBaseFilter* multiplexer);
  /// PAL for the DV heights of PAL (72, 144, 288, 576), else NTSC.
  HRESULT SetDvEncoderFormat(IBaseFilter* filter, const CStabilizationJob& job);

  /// Runs the built graph to its end, posting progress (and the frames delivered) every
  /// 500 ms, 10000 only on completion; 0 when it completed
  /// or was stopped on request, else the failure of starting it or the error that ended
  /// it. *stopped tells whether a stop request ended it.
  HRESULT RunGraph(const RunNotify& notify, bool* stopped = nullptr);

  IBaseFilter* Stabilizer() const { return m_pStabilizer.get(); }
  ICaptureGraphBuilder* Builder() const { return m_pBuilder.get(); }
  /// The filter's reason for the value it refused in the last configuration (empty when none).
  const std::string& ParameterError() const { return m_ParameterError; }
  /// The stabilization filter's warning when the last run ended with an error (empty when
  /// the run did not, or the filter had nothing to say).
  const std::string& RunWarning() const { return m_RunWarning; }

  /// The progress of an output frame start time in hundredths of a percent (0 without a
  /// duration), limited to 0..10000.
  static int ProgressOf(REFERENCE_TIME start, LONGLONG duration);

 private:
  /// The first steps of every builder (step codes 1 to 4 of builder m): the capture graph
  /// builder, the AVI mux writing the destination, the graph and the source.
  HRESULT OpenGraph(const CStabilizationJob& job, uint32_t m, vt::ComPtr<IBaseFilter>& mux,
                    vt::ComPtr<IBaseFilter>& src);
  /// Creates and adds the stabilization filter and configures it at once (step codes 1 and 4).
  HRESULT AddStabilizer(const CStabilizationJob& job, LPCWSTR name, uint32_t m);
  HRESULT AddFieldFilters(HRESULT codeBase);
  /// Puts filter in front of downstream's video input, unless it already feeds it.
  HRESULT Place(IBaseFilter* filter, IBaseFilter* downstream);
  /// True when upstream's first connected output feeds downstream.
  bool IsDirectlyBefore(IBaseFilter* upstream, IBaseFilter* downstream);
  HRESULT CallFieldFilters(const CStabilizationJob& job, HRESULT codeBase);
  HRESULT SetDecoderResolution(IBaseFilter* decoder, CStabilizationJob& job, int dvResolution);
  void SetEncoderVideoFormat(IBaseFilter* encoder, int videoFormat);
  void ApplyCompressorValues(IBaseFilter* compressor, const CStabilizationJob& job);

  vt::ComPtr<ICaptureGraphBuilder> m_pBuilder;
  vt::ComPtr<IBaseFilter> m_pStabilizer;
  vt::ComPtr<IBaseFilter> m_pGenerator;
  vt::ComPtr<IBaseFilter> m_pAssembler;
  std::string m_ParameterError;
  std::string m_RunWarning;
};
