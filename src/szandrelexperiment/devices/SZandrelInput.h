#pragma once
// The subject's keyboard and joystick, read on a thread of their own so that
// every key gets its reaction time from the moment the response window opened,
// whatever the experiment thread is drawing or playing.
//
// The engine drives the thread through this controller: Start and Quit,
// StartAcquisition and StopAcquisition (each a handshake with a time limit),
// the filters, and the keys taken. The input thread collects into the shared
// SZandrelInputData and meets the controller through process-wide
// automatic-reset events. Between two reads it sleeps until a device event, a
// stop or a quit comes, whichever is first, so a stop is answered at once and
// a key taken is signalled at once; every wait it makes is bounded, so it
// always ends when asked.
//
// One controller runs the input thread of a process at a time.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "DevTypes.h"
#include "ResponseInput.h"
#include "SZandrelInputData.h"

class DirectInputBase;
struct INDATA;
namespace platform {
class Thread;
}

// Exit codes of the input thread.
constexpr int INPUT_THREAD_RESULT = 0xEFFACE2;

class SZandrelInput : public ResponseInput {
public:
    // Time limits of the handshakes, in milliseconds.
    static constexpr std::uint32_t READY_TIMEOUT = 5000;
    static constexpr std::uint32_t HANDSHAKE_TIMEOUT = 500;
    static constexpr std::uint32_t QUIT_ATTEMPT = 1000;
    static constexpr int QUIT_ATTEMPTS = 10;

    SZandrelInput();
    // Ends the thread when it still runs.
    ~SZandrelInput() override;
    SZandrelInput(const SZandrelInput&) = delete;
    SZandrelInput& operator=(const SZandrelInput&) = delete;

    // Starts the thread on the devices of the mask and reports whether they
    // started; the reason of a failure is in GetErrorText.
    bool Start(DevWindow window, int deviceMask) override;
    // onlyExpected false takes any key (and makes "VK_ESCAPE" expected, so it
    // stays taken once the filter narrows); a key is never taken twice in one
    // acquisition.
    void SetFilters(bool onlyExpected) override;
    bool AddExpectedKey(const char* name) override;

    // True when the thread confirmed within the handshake limit. A start
    // while an acquisition still runs stops that one first. The reaction
    // times count from origin when given (the instant the subject's page
    // went to the display, when nothing waited since), else from now; an
    // origin in the future counts as now. Keys stamped since the origin are
    // this acquisition's, also those that came before this call.
    bool StartAcquisition(std::optional<std::chrono::steady_clock::time_point> origin = std::nullopt) override;
    bool StopAcquisition() override;
    // Waits up to ms for a taken key; stops the acquisition when a key came and
    // stopOnResponse, or when none came and stopOnTimeout. True when one came.
    // A window that ends with no key and nothing left to read is closed at
    // once, without a handshake: the thread reads no more for it. The next
    // StartAcquisition ends it as it starts the new one; a StopAcquisition
    // hands the thread the stop and waits for its confirmation.
    bool WaitForResponse(std::uint32_t ms, bool stopOnResponse, bool stopOnTimeout);
    // The same up to an instant of the steady clock rather than a count of
    // milliseconds, so that a response window ends where it should; a wait
    // that stops on time-out spins its last moments, so that a late wake-up
    // of this thread does not lengthen the window.
    bool WaitForResponseUntil(std::chrono::steady_clock::time_point deadline, bool stopOnResponse,
                              bool stopOnTimeout) override;
    // When the last acquisition that started opened (the instant
    // StartAcquisition asked for it): the origin of its reaction times
    // (meaningful once StartAcquisition returned true).
    std::chrono::steady_clock::time_point GetAcquisitionOrigin() const override;
    // A key wait's look: starts an acquisition when none runs, then waits up
    // to ms for a key (stopping the acquisition when one came).
    bool WaitAnyKey(std::uint32_t ms = 0) override;
    bool IsAcquiring() const override { return m_acquiring; }

    int GetResponseCount() override;
    std::string GetResponseName(int i) override;
    int GetResponseTime(int i) override;
    std::string GetFirstResponseName() override;
    int GetFirstResponseTime() override;
    // True when "VK_ESCAPE" is among the taken keys; empties them in any case.
    bool IsEscapeCollected() override;

    // Asks the thread to end and waits for it (about ten seconds at most).
    void Quit() override;
    bool IsRunning() const;
    const std::string& GetErrorText() const override { return m_errorText; }

    // How long the input thread goes at most without reading its devices
    // when nothing wakes it (a device event, a stop or a quit wake it at
    // once): joystick buttons are held states that raise no event.
    static std::uint32_t PollSlice(int deviceMask);
    // True when the device host that stamps the keys runs at a raised
    // priority; false when the system refused (worth a line in the log).
    static bool DeviceHostPriorityRaised();
    bool StampsAtRaisedPriority() override { return DeviceHostPriorityRaised(); }
    std::string StampingPriorityText() override { return DeviceHostPriorityText(); }
    static std::string DeviceHostPriorityText();
    // How the keys taken in a run's windows were dated: by the X server's
    // stamp, or at their arrival where no stamp of this machine's clock came
    // with them (and joystick buttons, dated when read). The thread adds
    // them up and, when it ends with the run, says which in the run's log in
    // one line.
    struct KeyDating {
        std::size_t byServer = 0;
        std::size_t atArrival = 0;
    };
    // Which events of the devices may answer the window opened at origin: a
    // press (or a held joystick button) from the origin on, and the release
    // of a key pressed since then. A key the X server stamped is known to its
    // millisecond only, so it is from the origin on when that whole
    // millisecond is (a key of the origin's own millisecond may have come
    // before it). A key already down when the window opened was pressed
    // before the stimulus was there to be answered: neither its press nor
    // its release is an answer, however soon after the origin the release
    // comes. One per window, fed every event of its reads in order.
    class WindowKeys {
    public:
        explicit WindowKeys(std::chrono::steady_clock::time_point origin) : m_origin(origin) {}
        std::chrono::steady_clock::time_point Origin() const { return m_origin; }
        bool MayAnswer(const INDATA& event);

    private:
        std::chrono::steady_clock::time_point m_origin;
        std::vector<std::string> m_pressed;  // keys pressed since the origin
    };
    // Offers every event of one read that may answer the window to the
    // collection, timed from its origin; true when any of them was taken
    // (also when a later event of the same read was refused). Those taken
    // are counted in `taken` when given.
    static bool OfferEvents(const DirectInputBase& input, WindowKeys& window, KeyDating* taken = nullptr);
    // How many keys the last read of the devices lost that may have been
    // answers to the window opened at origin: none when all it lost came
    // before, else every key it lost. The thread adds them up and, when it
    // ends with the run, writes their number into the run's log in one line.
    static std::size_t LostInWindow(const DirectInputBase& input, std::chrono::steady_clock::time_point origin);

    struct Block;

private:
    // Ends a window that timed out without the stop handshake when no key
    // can be waiting to be read; false when the handshake is needed.
    bool StopWithoutWaiting();
    // Ends an acquisition whose window was closed without a handshake: the
    // stop and its confirmation; true when it came.
    bool FinishPendingStop();

    std::shared_ptr<Block> m_block;
    std::unique_ptr<platform::Thread> m_thread;
    std::string m_errorText;
    bool m_acquiring = false;
    bool m_stopPending = false;
};
