#pragma once
// The frame's run state: whether a junk scan runs, whether a stop was asked, the
// automatic modes of the command line, and the sound switch. Modules change it only
// through these named steps, so every writer of a flag is one search away.

namespace tidyrex::gui {

class RunState {
public:
    // False while a junk scan runs; the close question reads it.
    bool ScanIdle() const { return scanIdle_; }
    // Set by a Stop button or the close question; the running search polls it.
    bool ScanStopRequested() const { return stopRequested_; }
    // Started with "/autoscan"; cleared when that scan ends or is stopped.
    bool AutoScanMode() const { return autoScan_; }
    // Started with "/autodelete"; stays set for the run.
    bool AutoDeleteMode() const { return autoDelete_; }
    // The Sound setting, read at show time and after the Options dialog's OK.
    bool SoundOn() const { return soundOn_; }

    // A junk scan starts: not idle, no stop asked yet.
    void startScan() {
        scanIdle_ = false;
        stopRequested_ = false;
    }
    // The junk scan has returned.
    void finishScan() { scanIdle_ = true; }
    // Stop button or the close question.
    void requestStop() { stopRequested_ = true; }
    // A search that is not the junk scan starts or has ended: no stop pending.
    void clearStopRequest() { stopRequested_ = false; }
    // The command line's automatic modes.
    void startAutoScan() { autoScan_ = true; }
    void startAutoDelete() { autoDelete_ = true; }
    void endAutoScan() { autoScan_ = false; }
    void setSoundOn(bool on) { soundOn_ = on; }

private:
    bool scanIdle_ = true;
    bool stopRequested_ = false;
    bool autoScan_ = false;
    bool autoDelete_ = false;
    bool soundOn_ = true;
};

}  // namespace tidyrex::gui
