#pragma once
#include <QWidget>

class IMediaBackendFactory;

// The media player bar. (Stub; the media layer fills it in.)
class TMediaPlayer : public QWidget {
  Q_OBJECT
 public:
  explicit TMediaPlayer(IMediaBackendFactory* factory, QWidget* parent = nullptr)
      : QWidget(parent), factory_(factory) {}

 private:
  IMediaBackendFactory* factory_;
};
