/*
 * Turns each event into one JSON object, stamped from the current time state or with zeros when
 * there is none, and passes it to the file, the in-memory capture and the observer, whichever are
 * set. The static entry point forwards to the installed trace and drops the event when there is
 * none.
 */
#include "engine/core/base/Trace.hpp"

#include "engine/time/TimeState.hpp"

namespace engine {

Trace::~Trace() {
    close();
}

std::string Trace::open(const std::filesystem::path& file) {
    close();
    // Close-on-exec: a link opener the game starts must not inherit the trace.
    file_ = std::fopen(file.c_str(), "we");
    if (!file_)
        return "cannot write the trace file " + file.string();
    return {};
}

void Trace::close() {
    if (file_) {
        std::fclose(file_);
        file_ = nullptr;
    }
}

void Trace::emit(std::string_view e, nlohmann::json fields) {
    if (!active())
        return;
    nlohmann::ordered_json line;
    double t = 0, rt = 0;
    std::uint64_t f = 0;
    if (const TimeState* time = detail::currentTime) {
        t = time->time;
        rt = time->realtime;
        f = time->frameCount;
    }
    line["t"] = t;
    line["rt"] = rt;
    line["f"] = f;
    line["e"] = e;
    // A field named t, rt, f or e overwrites the stamp above but keeps its place in the line.
    for (auto& [k, v] : fields.items())
        line[k] = v;
    // One text serves the file and the capture.
    const std::string text = line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    if (file_) {
        std::fputs(text.c_str(), file_);
        std::fputc('\n', file_);
        std::fflush(file_);
    }
    // Parsing the dumped text gives the capture the file's replacements for invalid UTF-8; the
    // observer gets the line without them.
    if (capture_)
        events_.push_back(nlohmann::json::parse(text));
    if (observer_)
        observer_(line);
}

void Trace::event(std::string_view e, nlohmann::json fields) {
    if (current_)
        current_->emit(e, std::move(fields));
}

Trace* Trace::setCurrent(Trace* trace) {
    Trace* before = current_;
    current_ = trace;
    return before;
}

} // namespace engine
