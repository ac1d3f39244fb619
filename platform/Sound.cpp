/*
 * Carries out MCI-style sound commands and PlaySound on top of CSoundDevice objects. The
 * mciSendCommand overloads tag their parameter structure and hand it to Dispatch, which finds the
 * device by id, checks the request and drives the device. One service object holds the open
 * devices, the PlaySound device, the chosen back-end, a log and a timer. While something runs, the
 * timer calls Poll, which notices ends and posts the notifications asked for. PlaySound has its
 * own single device without an id, so MCI commands do not reach it.
 */
#include "platform/Sound.h"

#include "platform/Messages.h"
#include "platform/Prompt.h"
#include "platform/SoundDevice.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QPointer>
#include <QtCore/QThread>
#include <QtCore/QTimer>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <strings.h>

using SoundTesting::Backend;

// An end before the start is raised to the start, so the clock then stands still at from.
void CPlayClock::Start(DWORD from, DWORD to)
{
    m_start = std::chrono::steady_clock::now();
    m_from = from;
    m_to = std::max(from, to);
}

DWORD CPlayClock::Position() const
{
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - m_start);
    // The sum is made in 64 bits so that a late start plus a long run cannot wrap a DWORD. From
    // 1000 to 5000, the position after 2500 ms is 3500, and from 4000 ms on it stays 5000.
    const uint64_t at = uint64_t{m_from} + static_cast<uint64_t>(std::max<int64_t>(0, elapsed.count()));
    return static_cast<DWORD>(std::min<uint64_t>(at, m_to));
}

namespace {

// Used both as the timer interval and as the slice of the blocking waits.
constexpr int kPollMs = 10;
constexpr size_t kMaxLogLines = 1000;

// A device with at most one outstanding notification. The QPointer turns null when the receiver is
// destroyed, so a late notification is dropped instead of reaching a dead object.
struct CDeviceSlot {
    std::unique_ptr<CSoundDevice> device;
    QPointer<QObject> callback;
    bool notifyPending = false;
};

class CSoundService {
public:
    // The environment is read at the first call only; later changes to it have no effect. The
    // reference returned is the live setting, which the SoundTesting functions write to.
    CSoundBackendChoice& Choice()
    {
        if (!m_backendChosen) {
            m_backendChosen = true;
            const QByteArray value = qgetenv("VIREON_SOUND");
            if (value == "silent") {
                m_choice.backend = Backend::Silent;
            } else if (value.startsWith("midifile:")) {
                m_choice.backend = Backend::MidiToFile;
                // The 9 characters of "midifile:" are cut off, so "midifile:/tmp/out.mid" gives
                // "/tmp/out.mid".
                m_choice.midiFile = value.mid(9).toStdString();
            }
        }
        return m_choice;
    }

    void Log(std::string line)
    {
        // At the limit the oldest line makes room, so the log holds the latest 1000 lines.
        if (m_log.size() >= kMaxLogLines)
            m_log.pop_front();
        m_log.push_back(std::move(line));
    }

    std::vector<std::string> LogLines() const { return {m_log.begin(), m_log.end()}; }
    void ClearLog() { m_log.clear(); }

    CDeviceSlot* Find(MCIDEVICEID id)
    {
        const auto it = m_devices.find(id);
        return it == m_devices.end() ? nullptr : &it->second;
    }

    MCIDEVICEID Add(std::unique_ptr<CSoundDevice> device)
    {
        // The lowest free id from 1 up is taken: with 1 and 3 open the next is 2. An id is used
        // again after its device closes, so a caller must forget it then.
        MCIDEVICEID id = 1;
        while (m_devices.count(id) != 0)
            ++id;
        m_devices[id].device = std::move(device);
        return id;
    }

    void Post(const QPointer<QObject>& callback, WPARAM flags, MCIDEVICEID id)
    {
        if (callback)
            PostMessage(callback.data(), GetMciNotifyMessage(), flags, static_cast<LPARAM>(id));
    }

    // A pending notification ends with flags (aborted or superseded) before the device's next
    // command, so that a stopped play can never report success.
    void EndPending(CDeviceSlot& slot, MCIDEVICEID id, WPARAM flags)
    {
        // Without a pending notification nothing is posted, so commands can call this
        // unconditionally.
        if (!slot.notifyPending)
            return;
        slot.notifyPending = false;
        Post(slot.callback, flags, id);
        slot.callback = nullptr;
    }

    // Called once the device has started. Without MCI_NOTIFY the slot stays as EndPending left it,
    // with nothing pending.
    void BeginNotify(CDeviceSlot& slot, DWORD flags, QObject* callback)
    {
        if (flags & MCI_NOTIFY) {
            slot.notifyPending = true;
            slot.callback = callback;
        }
    }

    void Close(MCIDEVICEID id)
    {
        const auto it = m_devices.find(id);
        if (it == m_devices.end())
            return;
        // The notification goes out first because its callback is stored in the slot that erase
        // destroys.
        EndPending(it->second, id, MCI_NOTIFY_ABORTED);
        it->second.device->Stop();
        m_devices.erase(it);
        Log("close " + std::to_string(id));
    }

    void CloseAll()
    {
        // Close erases the entry it is given, so the first element is fetched anew each round
        // instead of iterating over a changing map.
        while (!m_devices.empty())
            Close(m_devices.begin()->first);
    }

    // Looks at every running device and reports the ends.
    void Poll()
    {
        bool running = false;
        for (auto& [id, slot] : m_devices) {
            if (slot.device->PollEnded()) {
                Log("end " + std::to_string(id));
                // Flag and callback are cleared along with the post, so one play reports its end
                // once.
                if (slot.notifyPending) {
                    slot.notifyPending = false;
                    Post(slot.callback, MCI_NOTIFY_SUCCESSFUL, id);
                    slot.callback = nullptr;
                }
            }
            running = running || slot.device->IsRunning();
        }
        // The PlaySound device has no notification; once it has ended it is simply released.
        if (m_playSound) {
            if (m_playSound->PollEnded() || !m_playSound->IsRunning())
                m_playSound.reset();
            else
                running = true;
        }
        // The timer rests when neither an MCI device nor PlaySound is running; EnsureTimer wakes
        // it at the next start.
        if (!running && m_timer)
            m_timer->stop();
    }

    // A QTimer needs an application object and its thread's event loop. Elsewhere no timer is
    // started, and ends are noticed only when something calls Poll, as the blocking waits do.
    void EnsureTimer()
    {
        if (QCoreApplication::instance() == nullptr ||
            QThread::currentThread() != QCoreApplication::instance()->thread())
            return;
        if (!m_timer) {
            m_timer = new QTimer();
            m_timer->setInterval(kPollMs);
            QObject::connect(m_timer.data(), &QTimer::timeout, [this] { Poll(); });
        }
        if (!m_timer->isActive())
            m_timer->start();
    }

    // MCI_WAIT on a play or recording: the end is awaited with the event loop running, which the
    // audio back-ends need to move their data.
    void WaitForEnd(MCIDEVICEID id)
    {
        // The slot is looked up again each round because processEvents can run code that closes
        // this device; a missing id then ends the wait.
        while (CDeviceSlot* slot = Find(id)) {
            if (!slot->device->IsRunning())
                break;
            // Polling here as well makes the wait deliver its notification even where no timer
            // could be started.
            Poll();
            if (QCoreApplication::instance())
                QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, kPollMs);
            else
                QThread::msleep(kPollMs);
        }
    }

    void StopPlaySound()
    {
        if (m_playSound) {
            m_playSound->Stop();
            m_playSound.reset();
        }
    }

    // Devices are released before ShutdownSequencers runs. The service stays usable afterwards, as
    // the next play creates a new timer; SelectBackend relies on that.
    void Shutdown()
    {
        CloseAll();
        StopPlaySound();
        ShutdownSequencers();
        delete m_timer.data();
        m_timer = nullptr;
    }

    // A map keeps its elements in place while others are added or erased, so the slot pointer
    // Dispatch holds stays valid until that very device is closed.
    std::map<MCIDEVICEID, CDeviceSlot> m_devices;
    std::unique_ptr<CSoundDevice> m_playSound;

private:
    CSoundBackendChoice m_choice;
    bool m_backendChosen = false;
    QPointer<QTimer> m_timer;
    std::deque<std::string> m_log;
};

// Kept for the whole run and reachable from here: it is emptied by SoundShutdown, while the Qt
// objects its devices hold can still be destroyed.
CSoundService& Service()
{
    static CSoundService* service = new CSoundService;
    return *service;
}

// Opens a device and stores its id in p, which is left untouched on failure. The type name is
// compared without regard to case. A sequencer must have a file, while a wave device may be opened
// without one and then starts with empty data.
MCIERROR DoOpen(DWORD flags, MCI_OPEN_PARMS& p)
{
    CSoundService& service = Service();
    if (!(flags & MCI_OPEN_TYPE))
        return MCIERR_MISSING_PARAMETER;
    const std::string element = (flags & MCI_OPEN_ELEMENT) ? p.lpstrElementName : std::string();
    std::unique_ptr<CSoundDevice> device;
    if (strcasecmp(p.lpstrDeviceType.c_str(), "sequencer") == 0) {
        if (element.empty())
            return MCIERR_MISSING_PARAMETER;
        std::string bytes;
        CMidiInfo info;
        // The file is read and checked before any device exists, so a bad file is told apart here
        // as not openable or not valid.
        switch (CheckMidiFile(element, bytes, info)) {
        case MidiCheckResult::CannotOpen: return MCIERR_FILE_NOT_FOUND;
        case MidiCheckResult::Invalid: return MCIERR_INVALID_MIDI_FILE;
        case MidiCheckResult::Ok: break;
        }
        if (const MCIERROR error = OpenSequencer(service.Choice(), std::move(bytes), info, device))
            return error;
    } else if (strcasecmp(p.lpstrDeviceType.c_str(), "waveaudio") == 0) {
        CWaveData data;
        if (!element.empty()) {
            switch (ReadWaveFile(element, data)) {
            case WaveReadResult::CannotOpen: return MCIERR_FILE_NOT_FOUND;
            case WaveReadResult::Invalid: return MCIERR_INVALID_FILE;
            case WaveReadResult::Ok: break;
            }
        }
        device = OpenWaveDevice(service.Choice(), std::move(data), element.empty());
    } else {
        return MCIERR_INVALID_DEVICE_NAME;
    }
    p.wDeviceID = service.Add(std::move(device));
    service.Log("open " + std::string(service.Find(p.wDeviceID)->device->IsWave() ? "waveaudio" : "sequencer") +
                " " + element + " -> " + std::to_string(p.wDeviceID));
    // Opening completes at once, so its notification is posted straight away and does not occupy
    // the slot's pending one.
    if (flags & MCI_NOTIFY)
        service.Post(p.dwCallback, MCI_NOTIFY_SUCCESSFUL, p.wDeviceID);
    return 0;
}

// The commands that complete at once notify success at once when asked.
MCIERROR Done(CSoundService& service, DWORD flags, QObject* callback, MCIDEVICEID id,
              MCIERROR error)
{
    // A failed command posts nothing; its error is in the return value alone.
    if (error == 0 && (flags & MCI_NOTIFY))
        service.Post(callback, MCI_NOTIFY_SUCCESSFUL, id);
    return error;
}

// parmsKind says which structure parms points to, 0 meaning the generic one or none, and is
// checked before a cast to a specific type. Play, record, seek and save validate first and only
// then end the pending notification, so a request refused by those checks leaves a running play
// and its notification alone.
MCIERROR Dispatch(MCIDEVICEID id, UINT message, DWORD flags, void* parms, UINT parmsKind)
{
    CSoundService& service = Service();
    // Open comes before the lookup because it has no device yet.
    if (message == MCI_OPEN) {
        if (parmsKind != MCI_OPEN || parms == nullptr)
            return parmsKind == MCI_OPEN ? MCIERR_MISSING_PARAMETER : MCIERR_UNRECOGNIZED_COMMAND;
        return DoOpen(flags, *static_cast<MCI_OPEN_PARMS*>(parms));
    }
    // Closing everything posts an abort for each pending notification but no success of its own.
    if (message == MCI_CLOSE && id == MCI_ALL_DEVICE_ID) {
        service.CloseAll();
        return 0;
    }
    CDeviceSlot* slot = service.Find(id);
    if (slot == nullptr)
        return MCIERR_INVALID_DEVICE_ID;
    CSoundDevice& device = *slot->device;
    // Every structure is read as MCI_GENERIC_PARMS here, so each must have that part at its start.
    QObject* callback = parms ? static_cast<MCI_GENERIC_PARMS*>(parms)->dwCallback : nullptr;
    const bool generic = parmsKind == 0;

    switch (message) {
    case MCI_CLOSE:
        if (!generic)
            return MCIERR_UNRECOGNIZED_COMMAND;
        service.Close(id);
        // slot and device are gone after Close; only the callback, copied out earlier, and the id
        // are still used.
        return Done(service, flags, callback, id, 0);
    case MCI_STOP:
        if (!generic)
            return MCIERR_UNRECOGNIZED_COMMAND;
        // A stop with MCI_NOTIFY can cause two messages: aborted for the play it ends, then
        // successful for the stop itself.
        service.EndPending(*slot, id, MCI_NOTIFY_ABORTED);
        device.Stop();
        service.Log("stop " + std::to_string(id));
        return Done(service, flags, callback, id, 0);
    case MCI_PLAY: {
        if (!generic && parmsKind != MCI_PLAY)
            return MCIERR_UNRECOGNIZED_COMMAND;
        const auto* p = parmsKind == MCI_PLAY ? static_cast<MCI_PLAY_PARMS*>(parms) : nullptr;
        // This check is what allows p to be read below whenever MCI_FROM or MCI_TO is set.
        if (!p && (flags & (MCI_FROM | MCI_TO)))
            return MCIERR_MISSING_PARAMETER;
        const DWORD length = device.Length();
        // Without MCI_FROM playing goes on from the current position, without MCI_TO it runs to
        // the end. At position 2000 of 5000, a play with only MCI_TO 3000 covers 2000 to 3000.
        const DWORD from = (flags & MCI_FROM) ? p->dwFrom : std::min(device.Position(), length);
        const DWORD to = (flags & MCI_TO) ? p->dwTo : length;
        if (from > length || to > length || from > to)
            return MCIERR_OUTOFRANGE;
        // A new play or recording supersedes the earlier notification, while stop, seek, save and
        // close abort it.
        service.EndPending(*slot, id, MCI_NOTIFY_SUPERSEDED);
        if (const MCIERROR error = device.Play(from, to))
            return error;
        service.Log("play " + std::to_string(id) + " " + std::to_string(from) + " " + std::to_string(to));
        // Registered after Play has succeeded, so a failed start leaves no notification waiting.
        service.BeginNotify(*slot, flags, callback);
        service.EnsureTimer();
        // Nothing touches slot or device after the wait, since the device may have been closed
        // during it.
        if (flags & MCI_WAIT)
            service.WaitForEnd(id);
        return 0;
    }
    case MCI_RECORD: {
        if (!generic && parmsKind != MCI_RECORD)
            return MCIERR_UNRECOGNIZED_COMMAND;
        if (!device.IsWave())
            return MCIERR_UNSUPPORTED_FUNCTION;
        const auto* p = parmsKind == MCI_RECORD ? static_cast<MCI_RECORD_PARMS*>(parms) : nullptr;
        if (!p && (flags & (MCI_FROM | MCI_TO)))
            return MCIERR_MISSING_PARAMETER;
        const DWORD length = device.Length();
        const DWORD from = (flags & MCI_FROM) ? p->dwFrom : std::min(device.Position(), length);
        // 0 is passed when no end was given. It cannot be mistaken for a requested end, because a
        // given one must lie above from and so is at least 1.
        const DWORD to = (flags & MCI_TO) ? p->dwTo : 0;
        // Unlike in a play, the end may lie beyond the current length, as recording can extend the
        // sound.
        if (from > length || ((flags & MCI_TO) && to <= from))
            return MCIERR_OUTOFRANGE;
        service.EndPending(*slot, id, MCI_NOTIFY_SUPERSEDED);
        if (const MCIERROR error = device.Record(from, to))
            return error;
        service.Log("record " + std::to_string(id) + " " + std::to_string(from) + " " + std::to_string(to));
        service.BeginNotify(*slot, flags, callback);
        service.EnsureTimer();
        // A recording without MCI_TO has no set end to wait for, so MCI_WAIT is then ignored.
        if ((flags & MCI_WAIT) && (flags & MCI_TO))
            service.WaitForEnd(id);
        return 0;
    }
    case MCI_SEEK: {
        if (!generic && parmsKind != MCI_SEEK)
            return MCIERR_UNRECOGNIZED_COMMAND;
        const auto* p = parmsKind == MCI_SEEK ? static_cast<MCI_SEEK_PARMS*>(parms) : nullptr;
        const DWORD length = device.Length();
        DWORD to;
        // When several targets are flagged, the start wins over the end, and the end over MCI_TO.
        if (flags & MCI_SEEK_TO_START)
            to = 0;
        else if (flags & MCI_SEEK_TO_END)
            to = length;
        else if ((flags & MCI_TO) && p)
            to = p->dwTo;
        else
            return MCIERR_MISSING_PARAMETER;
        if (to > length)
            return MCIERR_OUTOFRANGE;
        service.EndPending(*slot, id, MCI_NOTIFY_ABORTED);
        device.Seek(to);
        service.Log("seek " + std::to_string(id) + " " + std::to_string(to));
        return Done(service, flags, callback, id, 0);
    }
    case MCI_SET: {
        // Two structures share the MCI_SET message; the tag MCI_SET + 1 marks the wave one.
        if (parmsKind != MCI_SET && parmsKind != MCI_SET + 1)
            return generic ? MCIERR_MISSING_PARAMETER : MCIERR_UNRECOGNIZED_COMMAND;
        const DWORD timeFormat = parmsKind == MCI_SET ? static_cast<MCI_SET_PARMS*>(parms)->dwTimeFormat
                                                      : static_cast<MCI_WAVE_SET_PARMS*>(parms)->dwTimeFormat;
        // Milliseconds are the only unit, so accepting the format needs nothing stored.
        if ((flags & MCI_SET_TIME_FORMAT) && timeFormat != MCI_FORMAT_MILLISECONDS)
            return MCIERR_BAD_TIME_FORMAT;
        constexpr DWORD waveFlags = MCI_WAVE_SET_FORMATTAG | MCI_WAVE_SET_CHANNELS |
                                    MCI_WAVE_SET_SAMPLESPERSEC | MCI_WAVE_SET_AVGBYTESPERSEC |
                                    MCI_WAVE_SET_BLOCKALIGN | MCI_WAVE_SET_BITSPERSAMPLE;
        if (!(flags & waveFlags))
            return Done(service, flags, callback, id, 0);
        if (parmsKind != MCI_SET + 1 || !device.IsWave() || device.RecordFormat() == nullptr)
            return MCIERR_UNSUPPORTED_FUNCTION;
        const auto& w = *static_cast<MCI_WAVE_SET_PARMS*>(parms);
        // The changes go into a copy of the current format: fields without a flag keep their
        // values, and a refused request leaves the device as it was.
        CWaveFormat format = *device.RecordFormat();
        format.bFloat = false;
        if ((flags & MCI_WAVE_SET_FORMATTAG) && w.wFormatTag != 1)
            return MCIERR_OUTOFRANGE;
        // The value is capped before it is narrowed. 65537 would otherwise wrap to 1 and pass as
        // mono; capped, it is 65535 and goes to IsSupported.
        if (flags & MCI_WAVE_SET_CHANNELS)
            format.nChannels = static_cast<uint16_t>(std::min<UINT>(w.nChannels, 0xFFFF));
        if (flags & MCI_WAVE_SET_SAMPLESPERSEC)
            format.nSamplesPerSec = w.nSamplesPerSec;
        if (flags & MCI_WAVE_SET_BITSPERSAMPLE)
            format.wBitsPerSample = static_cast<uint16_t>(std::min<UINT>(w.wBitsPerSample, 0xFFFF));
        // Block size and byte rate follow from the other fields, so the caller's values are only
        // compared, not stored. Stereo 16-bit PCM at 44100 Hz has a block of 4 bytes and 176400
        // bytes per second.
        if (!format.IsSupported() || format.wBitsPerSample > 16 ||
            ((flags & MCI_WAVE_SET_BLOCKALIGN) && w.nBlockAlign != format.BlockAlign()) ||
            ((flags & MCI_WAVE_SET_AVGBYTESPERSEC) && w.nAvgBytesPerSec != format.AvgBytesPerSec()))
            return MCIERR_OUTOFRANGE;
        return Done(service, flags, callback, id, device.SetRecordFormat(format));
    }
    case MCI_STATUS: {
        if (parmsKind != MCI_STATUS)
            return generic ? MCIERR_MISSING_PARAMETER : MCIERR_UNRECOGNIZED_COMMAND;
        auto& p = *static_cast<MCI_STATUS_PARMS*>(parms);
        if (!(flags & MCI_STATUS_ITEM))
            return MCIERR_MISSING_PARAMETER;
        // The answer is returned in dwReturn. Asking leaves playback and its notification running,
        // so the position can be read during a play.
        if (p.dwItem == MCI_STATUS_LENGTH)
            p.dwReturn = device.Length();
        else if (p.dwItem == MCI_STATUS_POSITION)
            p.dwReturn = device.Position();
        else
            return MCIERR_UNSUPPORTED_FUNCTION;
        return Done(service, flags, callback, id, 0);
    }
    case MCI_SAVE: {
        if (parmsKind != MCI_SAVE)
            return generic ? MCIERR_MISSING_PARAMETER : MCIERR_UNRECOGNIZED_COMMAND;
        const auto& p = *static_cast<MCI_SAVE_PARMS*>(parms);
        if (!(flags & MCI_SAVE_FILE) || p.lpfilename.empty())
            return MCIERR_MISSING_PARAMETER;
        if (!device.IsWave())
            return MCIERR_UNSUPPORTED_FUNCTION;
        // A running play or recording is stopped first, so that the data does not change while it
        // is being saved.
        if (device.IsRunning()) {
            service.EndPending(*slot, id, MCI_NOTIFY_ABORTED);
            device.Stop();
        }
        const MCIERROR error = device.Save(p.lpfilename);
        service.Log("save " + std::to_string(id) + " " + p.lpfilename + (error ? " failed" : ""));
        return Done(service, flags, callback, id, error);
    }
    default:
        return MCIERR_UNRECOGNIZED_COMMAND;
    }
}

struct CErrorText {
    MCIERROR error;
    const char* text;
};

// A code without an entry here has no text, which mciGetErrorString reports as an empty string.
constexpr CErrorText kErrorTexts[] = {
    {MCIERR_INVALID_FILE, "The file is not a valid wave file."},
    {MCIERR_INVALID_MIDI_FILE, "The file is not a valid MIDI file."},
    {MCIERR_FILE_NOT_FOUND, "The file cannot be opened."},
    {MCIERR_HARDWARE, "No audio device is available."},
    {MCIERR_NO_RECORDING_DEVICE, "No recording device is available."},
    {MCIERR_FILE_NOT_SAVED, "The sound could not be saved."},
    {MCIERR_INVALID_DEVICE_ID, "The device is not open."},
    {MCIERR_UNRECOGNIZED_COMMAND, "The command is not known."},
    {MCIERR_INVALID_DEVICE_NAME, "The device type is not known."},
    {MCIERR_UNSUPPORTED_FUNCTION, "The device cannot do that."},
    {MCIERR_OUTOFRANGE, "The value is out of range."},
    {MCIERR_BAD_TIME_FORMAT, "The time format is not supported."},
    {MCIERR_MISSING_PARAMETER, "A parameter is missing."},
};

} // namespace

// Without a structure there is no callback and no range, which suits close, stop, a plain play or
// record, and a seek to the start or end. An open sent this way is refused as an unrecognized
// command.
MCIERROR mciSendCommand(MCIDEVICEID id, UINT message, DWORD flags)
{
    return Dispatch(id, message, flags, nullptr, 0);
}

MCIERROR mciSendCommand(MCIDEVICEID id, UINT message, DWORD flags, MCI_GENERIC_PARMS* parms)
{
    return Dispatch(id, message, flags, parms, 0);
}

// The tag comes from the argument's type, not from the message, so an open structure sent with
// MCI_PLAY is refused instead of being misread.
MCIERROR mciSendCommand(MCIDEVICEID id, UINT message, DWORD flags, MCI_OPEN_PARMS* parms)
{
    return Dispatch(id, message, flags, parms, MCI_OPEN);
}

MCIERROR mciSendCommand(MCIDEVICEID id, UINT message, DWORD flags, MCI_PLAY_PARMS* parms)
{
    return Dispatch(id, message, flags, parms, MCI_PLAY);
}

MCIERROR mciSendCommand(MCIDEVICEID id, UINT message, DWORD flags, MCI_RECORD_PARMS* parms)
{
    return Dispatch(id, message, flags, parms, MCI_RECORD);
}

MCIERROR mciSendCommand(MCIDEVICEID id, UINT message, DWORD flags, MCI_SEEK_PARMS* parms)
{
    return Dispatch(id, message, flags, parms, MCI_SEEK);
}

MCIERROR mciSendCommand(MCIDEVICEID id, UINT message, DWORD flags, MCI_SET_PARMS* parms)
{
    return Dispatch(id, message, flags, parms, MCI_SET);
}

// Sent with MCI_SET like the plain structure, so it needs a tag of its own to be told apart.
MCIERROR mciSendCommand(MCIDEVICEID id, UINT message, DWORD flags, MCI_WAVE_SET_PARMS* parms)
{
    return Dispatch(id, message, flags, parms, MCI_SET + 1);
}

MCIERROR mciSendCommand(MCIDEVICEID id, UINT message, DWORD flags, MCI_STATUS_PARMS* parms)
{
    return Dispatch(id, message, flags, parms, MCI_STATUS);
}

MCIERROR mciSendCommand(MCIDEVICEID id, UINT message, DWORD flags, MCI_SAVE_PARMS* parms)
{
    return Dispatch(id, message, flags, parms, MCI_SAVE);
}

std::string mciGetErrorString(MCIERROR error)
{
    for (const CErrorText& entry : kErrorTexts) {
        if (entry.error == error)
            return entry.text;
    }
    return {};
}

// The text is copied whole or not at all. "The device is not open." has 23 characters and needs a
// length of at least 24; with less, the buffer gets an empty string and the answer is FALSE.
BOOL mciGetErrorString(MCIERROR error, char* text, UINT length)
{
    const std::string found = mciGetErrorString(error);
    if (text == nullptr || length == 0)
        return FALSE;
    text[0] = '\0';
    if (found.empty() || found.size() + 1 > length)
        return FALSE;
    std::memcpy(text, found.c_str(), found.size() + 1);
    return TRUE;
}

UINT GetMciNotifyMessage()
{
    // The number is assigned at run time and registered once, so receivers have to compare with
    // this function's result.
    static const UINT message = RegisterWindowMessage("MM_MCINOTIFY");
    return message;
}

BOOL PlaySound(const char* path, DWORD flags)
{
    CSoundService& service = Service();
    // The previous sound stops before anything is checked, so even a call that fails silences it.
    // A null path or SND_PURGE asks for just that.
    service.StopPlaySound();
    if (path == nullptr || (flags & SND_PURGE)) {
        service.Log("purge");
        return TRUE;
    }
    CWaveData data;
    // The path is read only with SND_FILENAME; without it the call fails like an unreadable file,
    // with a beep unless SND_NODEFAULT is set.
    if (!(flags & SND_FILENAME) || ReadWaveFile(path, data) != WaveReadResult::Ok) {
        service.Log(std::string("playsound ") + path + " failed");
        if (!(flags & SND_NODEFAULT))
            MessageBeep(0);
        return FALSE;
    }
    auto device = OpenWaveDevice(service.Choice(), std::move(data), false);
    const DWORD length = device->Length();
    if (device->Play(0, length) != 0)
        return FALSE;
    service.Log(std::string("playsound ") + path);
    // The service takes the device only after Play has succeeded; on failure the local pointer
    // releases it.
    service.m_playSound = std::move(device);
    service.EnsureTimer();
    if (!(flags & SND_ASYNC)) {
        // Poll releases the device at its end, and events handled here may replace it by another
        // PlaySound, so the pointer is tested anew each round.
        while (service.m_playSound && service.m_playSound->IsRunning()) {
            service.Poll();
            if (QCoreApplication::instance())
                QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, kPollMs);
            else
                QThread::msleep(kPollMs);
        }
        service.StopPlaySound();
    }
    return TRUE;
}

void SoundShutdown()
{
    Service().Shutdown();
}

namespace SoundTesting {

void SelectBackend(Backend backend, const std::string& midiFile)
{
    CSoundService& service = Service();
    // Everything open is closed first, so no device made for the old back-end outlives the switch.
    service.Shutdown();
    // Choice() reads the environment before the values are set, so the selection made here
    // overrides it for good.
    CSoundBackendChoice& choice = service.Choice();
    choice.backend = backend;
    choice.midiFile = midiFile;
}

Backend CurrentBackend()
{
    return Service().Choice().backend;
}

void SetRecordingInputAvailable(BOOL available)
{
    Service().Choice().recordingInput = available != FALSE;
}

void SetSoundFontCandidates(std::vector<std::string> paths)
{
    CSoundService& service = Service();
    // Sequencers are shut down after their devices are closed. PlaySound may go on, as it uses
    // wave devices.
    service.CloseAll();
    ShutdownSequencers();
    service.Choice().soundFonts = std::move(paths);
}

std::vector<std::string> Log()
{
    return Service().LogLines();
}

void ClearLog()
{
    Service().ClearLog();
}

int OpenDeviceCount()
{
    // A sound started by PlaySound is not counted, being held outside the map.
    return static_cast<int>(Service().m_devices.size());
}

void PollNow()
{
    // Lets a test collect ends and notifications at once, without waiting for the timer.
    Service().Poll();
}

} // namespace SoundTesting
