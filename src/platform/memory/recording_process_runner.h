#pragma once
// A process starter for tests: records every argument vector in call order and
// answers with scripted outcomes (a command line is recorded as a one-element vector) (started with exit code 0 when none is scripted).

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/process.h"

namespace tidyrex::platform {

class RecordingProcessRunner final : public ProcessRunner {
public:
    ProcessOutcome runAndWait(const std::vector<std::string>& argv) override {
        calls.push_back(argv);
        if (onRun) onRun(argv);
        if (argv.empty()) return ProcessOutcome{false, -1, 0, "no program given"};
        if (!scripted.empty()) {
            ProcessOutcome o = scripted.front();
            scripted.pop_front();
            return o;
        }
        return ProcessOutcome{true, 0, 0, {}};
    }

    ProcessOutcome runCommandLine(const std::string& commandLine) override {
        return runAndWait({commandLine});
    }

    std::vector<std::vector<std::string>> calls;
    std::deque<ProcessOutcome> scripted;
    std::function<void(const std::vector<std::string>&)> onRun;
};

}  // namespace tidyrex::platform
