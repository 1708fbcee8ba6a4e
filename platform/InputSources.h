#pragma once
// The sound server's capture sources, for the choice of input device: a
// bounded one-off query (the sampler's checks) and a live list that follows
// hot-plug (the Preferences dialog).
//
// Implementation: TGstInputSources (platform/GstInputSources.h): the query
// asks the server once (platform/PulseSources.h), the live list is
// GStreamer's device monitor with the class "Audio/Source".
// User-interface thread only; owned by main() (app/RealServices).
#include <QFuture>
#include <QList>
#include <QObject>
#include <QString>
#include <optional>

// How long a capture's start lets the server take to list its sources (as
// the start-up device check): the bound of every start on a frozen server.
inline constexpr int kSourceQueryMs = 3000;

struct TInputSource {
  QString Name;         // the server's source name (pulsesrc's `device`): the identity to remember
  QString Description;  // readable name; not unique ("Monitor of Null Output" twice)
  bool Monitor = false; // the monitor of an output
  bool Default = false; // the server's default source (known from a query, not from the live list)
  // The source's own format (from a query; 0 and "" from the live list): a
  // capture that asks for it is served without resampling in the server.
  int Rate = 0;         // Hz
  int Channels = 0;
  QString Format;       // GStreamer's name of the sample format ("S16LE"), or ""
  bool operator==(const TInputSource&) const = default;
};

// Orders sources as the Input Device list shows them: inputs first, monitors
// of outputs last, each group by description, then by name.
void SortForChoice(QList<TInputSource>& sources);

class IInputSources : public QObject {
  Q_OBJECT

 public:
  using QObject::QObject;

  // Asks the server once for its sources; std::nullopt when it cannot be
  // reached or does not answer within timeoutMs. Blocks at most timeoutMs.
  virtual std::optional<QList<TInputSource>> Query(int timeoutMs) = 0;
  // The same question without blocking the caller: the future holds what
  // Query would return, at most timeoutMs later. The real list asks on a
  // thread of its own; this default asks at once.
  virtual QFuture<std::optional<QList<TInputSource>>> QueryAsync(int timeoutMs) {
    return QtFuture::makeReadyFuture(Query(timeoutMs));
  }

  // Starts following the server's sources: returns at once; Sources() fills
  // when the server has answered, and SourcesChanged is emitted whenever the
  // list changes (a source plugged in or removed). A frozen server leaves
  // the list empty. Nested calls are counted; each needs its StopWatching.
  virtual void StartWatching() = 0;
  virtual void StopWatching() = 0;
  // The sources seen while watching, sorted by SortForChoice; empty when
  // not watching or the server has not answered.
  virtual QList<TInputSource> Sources() const = 0;

 signals:
  void SourcesChanged();
};
