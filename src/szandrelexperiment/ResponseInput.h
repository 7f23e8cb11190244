#pragma once
// How the main runner's engine takes the subject's answers: an acquisition
// opens a response window whose keys are timed from its origin, and the
// engine waits for the first key taken, or up to the window's end. The
// program's is SZandrelInput (the keyboard and joystick read on a thread of
// their own), the tests' a fake.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

// Devices of Start (added together).
constexpr int INPUT_DEVICE_KEYBOARD = 1;
constexpr int INPUT_DEVICE_JOYSTICK = 4;

class ResponseInput {
public:
    using TimePoint = std::chrono::steady_clock::time_point;

    virtual ~ResponseInput() = default;

    // Starts reading the devices of the mask for the stimulus window (0:
    // none) and reports whether they started; the reason of a failure is in
    // GetErrorText.
    virtual bool Start(std::uint32_t window, int deviceMask) = 0;
    virtual const std::string& GetErrorText() const = 0;
    // Stops reading; nothing when nothing reads.
    virtual void Quit() = 0;
    // True when the keys are stamped at a raised priority; false when the
    // system refused it (worth a line in the log).
    virtual bool StampsAtRaisedPriority() = 0;
    // The stamping thread's scheduling as the system names it, for the
    // run's log ("SCHED_RR 40"); empty when it has none to tell.
    virtual std::string StampingPriorityText() { return {}; }

    // onlyExpected false takes any key (and makes "VK_ESCAPE" expected, so it
    // stays taken once the filter narrows); a key is never taken twice in one
    // acquisition.
    virtual void SetFilters(bool onlyExpected) = 0;
    virtual bool AddExpectedKey(const char* name) = 0;
    // A key wait's look: starts an acquisition when none runs, then waits up
    // to ms for a key (stopping the acquisition when one came).
    virtual bool WaitAnyKey(std::uint32_t ms) = 0;
    // True when "VK_ESCAPE" is among the taken keys; empties them in any case.
    virtual bool IsEscapeCollected() = 0;

    // Opens a response window: true when the devices confirmed. A start while
    // an acquisition still runs stops that one first. The reaction times
    // count from origin when given (the instant the subject's page went to the
    // display, when nothing waited since), else from now; an origin in the
    // future counts as now. A key stamped before the origin answers nothing:
    // an input should not take it; one that does gives it a negative time,
    // and the engine passes over it and waits on.
    virtual bool StartAcquisition(std::optional<TimePoint> origin) = 0;
    virtual bool StopAcquisition() = 0;
    virtual bool IsAcquiring() const = 0;
    // The origin of the last acquisition's reaction times.
    virtual TimePoint GetAcquisitionOrigin() const = 0;
    // Waits up to the deadline for a taken key; stops the acquisition when a
    // key came and stopOnResponse, or when none came and stopOnTimeout. True
    // when one came.
    virtual bool WaitForResponseUntil(TimePoint deadline, bool stopOnResponse, bool stopOnTimeout) = 0;

    // The keys taken by the acquisition, in order, and their reaction times
    // in milliseconds.
    virtual int GetResponseCount() = 0;
    virtual std::string GetResponseName(int i) = 0;
    virtual int GetResponseTime(int i) = 0;
    virtual std::string GetFirstResponseName() = 0;
    virtual int GetFirstResponseTime() = 0;
};
