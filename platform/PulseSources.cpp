/*
 * Lists the sound server's capture sources and its default source, using a private libpulse main
 * loop run on the caller's thread until a deadline. When the connection is ready, OnState sends
 * two requests: the source list and the server info. Their callbacks fill one Query, and
 * QuerySources turns the loop until both requests have finished, something has failed, or time
 * runs out; it then marks the default source by name. FindSource picks one source out of that
 * answer.
 */
#include "platform/PulseSources.h"

#include <pulse/pulseaudio.h>

#include <chrono>

namespace tavro_pulse {

namespace {

// The wait ends once listed and answered are both true, or once failed is.
struct Query {
  std::vector<TSource> sources;
  std::string defaultName;
  bool listed = false;    // the list came to its end
  bool answered = false;  // the server's information came
  bool failed = false;    // the connection failed
};

// The little-endian names match those that PreciseSampleFormatNamed reads. Big-endian and unnamed
// formats are not matched there, so a capture asks for floats instead.
std::string FormatName(pa_sample_format_t format) {
  switch (format) {
    case PA_SAMPLE_U8: return "U8";
    case PA_SAMPLE_S16LE: return "S16LE";
    case PA_SAMPLE_S16BE: return "S16BE";
    case PA_SAMPLE_FLOAT32LE: return "F32LE";
    case PA_SAMPLE_FLOAT32BE: return "F32BE";
    case PA_SAMPLE_S32LE: return "S32LE";
    case PA_SAMPLE_S32BE: return "S32BE";
    case PA_SAMPLE_S24LE: return "S24LE";
    case PA_SAMPLE_S24BE: return "S24BE";
    case PA_SAMPLE_S24_32LE: return "S24_32LE";
    case PA_SAMPLE_S24_32BE: return "S24_32BE";
    default: return "";
  }
}

void OnServer(pa_context*, const pa_server_info* info, void* data) {
  auto* query = static_cast<Query*>(data);
  // A missing info or default name leaves defaultName empty.
  if (info && info->default_source_name) query->defaultName = info->default_source_name;
  query->answered = true;
}

void OnSource(pa_context*, const pa_source_info* info, int eol, void* data) {
  auto* query = static_cast<Query*>(data);
  // A negative eol means the list request failed.
  if (eol < 0) {
    query->failed = true;
    return;
  }
  // A positive eol marks the end of the list and carries no source.
  if (eol > 0) {
    query->listed = true;
    return;
  }
  if (!info) return;
  TSource source;
  source.Name = info->name ? info->name : "";
  // A source without a description shows its name.
  source.Description = info->description ? info->description : source.Name;
  source.Monitor = info->monitor_of_sink != PA_INVALID_INDEX;
  source.Rate = static_cast<int>(info->sample_spec.rate);
  source.Channels = info->sample_spec.channels;
  source.Format = FormatName(info->sample_spec.format);
  query->sources.push_back(std::move(source));
}

void OnState(pa_context* context, void* data) {
  auto* query = static_cast<Query*>(data);
  switch (pa_context_get_state(context)) {
    case PA_CONTEXT_READY:
      // Unref drops only this reference, and the callback still runs. A null operation means the
      // request was never sent, so the wait ends.
      if (pa_operation* op = pa_context_get_source_info_list(context, &OnSource, query)) pa_operation_unref(op);
      else query->failed = true;
      if (pa_operation* op = pa_context_get_server_info(context, &OnServer, query)) pa_operation_unref(op);
      else query->failed = true;
      break;
    // The connecting and authorizing states fall to default and keep the loop waiting.
    case PA_CONTEXT_FAILED:
    case PA_CONTEXT_TERMINATED:
      query->failed = true;
      break;
    default:
      break;
  }
}

}  // namespace

std::optional<std::vector<TSource>> QuerySources(int timeoutMs) {
  using Clock = std::chrono::steady_clock;
  // The deadline is taken before setup, so creating the loop and connecting also count against
  // timeoutMs.
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  pa_mainloop* loop = pa_mainloop_new();
  if (!loop) return std::nullopt;
  pa_context* context = pa_context_new(pa_mainloop_get_api(loop), "Tavro");
  Query query;
  if (context) {
    pa_context_set_state_callback(context, &OnState, &query);
    if (pa_context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) query.failed = true;
    // Each turn waits at most until the deadline; the socket is never read
    // or written blocking, so a frozen server costs timeoutMs and no more.
    while (!(query.listed && query.answered) && !query.failed) {
      // The time left is in microseconds, the unit pa_mainloop_prepare takes: 1500 ms left gives
      // 1500000.
      const auto left = std::chrono::duration_cast<std::chrono::microseconds>(deadline - Clock::now()).count();
      if (left <= 0) break;
      if (pa_mainloop_prepare(loop, static_cast<int>(left)) < 0 || pa_mainloop_poll(loop) < 0 ||
          pa_mainloop_dispatch(loop) < 0)
        break;
    }
    // The callback comes off first, so the state change from disconnecting reaches nothing that
    // points at query.
    pa_context_set_state_callback(context, nullptr, nullptr);
    pa_context_disconnect(context);
    pa_context_unref(context);
  }
  pa_mainloop_free(loop);
  // Only a complete list together with the server info counts. A timeout, a failure or a null
  // context gives nullopt.
  if (!query.listed || !query.answered) return std::nullopt;
  // If defaultName matches no source, no source is marked Default, and FindSource of "" returns
  // nullptr.
  for (TSource& source : query.sources) source.Default = source.Name == query.defaultName;
  return std::move(query.sources);
}

const TSource* FindSource(const std::vector<TSource>& sources, const std::string& name) {
  for (const TSource& source : sources)
    if (name.empty() ? source.Default : source.Name == name) return &source;
  return nullptr;
}

}  // namespace tavro_pulse
