#include "CSourceProbe.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "FfmpegLog.h"
#include "LocalMediaFile.h"

std::string CSourceProbe::VideoFileFilter() {
  static constexpr const char* kPatterns =
      "*.avi;*.mp4;*.m4v;*.mov;*.mkv;*.webm;*.mpg;*.mpeg;*.m1v;*.m2v;*.vob;*.ts;*.mts;*.m2ts;*.dv;*.dif;*.wmv;"
      "*.asf;*.flv;*.3gp;*.ogv;*.mxf";
  return std::string("Video Files (") + kPatterns + ")|" + kPatterns + "|";
}

CSourceProbe::CSourceProbe(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return;
  m_Exists = true;
  m_Directory = S_ISDIR(st.st_mode);
  m_Regular = S_ISREG(st.st_mode);
  if (!m_Regular) m_Kind = vt::ff::KindOfEntry(st.st_mode);
  // Only a regular file is opened: opening a FIFO would wait for a writer.
  if (!m_Regular) return;
  m_Size = static_cast<uint64_t>(st.st_size);
  // Without waiting, should the path have become a FIFO meanwhile.
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return;
  close(fd);
  m_Readable = true;
  if (m_Size > 0) ReadStreams(path);
}

void CSourceProbe::ReadStreams(const std::string& path) {
  // The runtime keeps libavformat's lines off standard error; the last error of this open is
  // kept for the program's message, behind its own cause.
  CFfmpegLog::Install();
  CFfmpegLog::TakeLastLine();
  AVFormatContext* context = nullptr;
  // As the source filter opens it: a list or playlist naming other files is no video of its
  // own, and what it names is not opened.
  std::string refusal;
  const int e = vt::ff::OpenLocalMediaFile(path, &context, &refusal);
  if (e == AVERROR_DEMUXER_NOT_FOUND) m_Refusal = refusal;
  if (e == 0) {
    if (avformat_find_stream_info(context, nullptr) >= 0) {
      m_Media = true;
      for (unsigned i = 0; i < context->nb_streams; ++i) {
        const AVCodecParameters* p = context->streams[i]->codecpar;
        if (p->codec_type != AVMEDIA_TYPE_VIDEO || (context->streams[i]->disposition & AV_DISPOSITION_ATTACHED_PIC))
          continue;
        m_Video = true;
        m_Codec = avcodec_get_name(p->codec_id);
        if (const AVCodecDescriptor* d = avcodec_descriptor_get(p->codec_id); d && d->long_name)
          m_CodecLongName = d->long_name;
        m_Width = p->width;
        m_Height = p->height;
        break;
      }
    }
    vt::ff::CloseLocalMediaFile(&context);
  }
  m_FfmpegLine = CFfmpegLog::TakeLastLine();
}
