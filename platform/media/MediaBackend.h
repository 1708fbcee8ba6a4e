#pragma once
// Media back ends behind the TMediaPlayer bar. (Stub; the media layer fills it in.)
class IMediaBackendFactory {
 public:
  virtual ~IMediaBackendFactory() = default;
};
