// The "waveaudio" device and the sounds of PlaySound: Qt Multimedia plays from our own reader
// and records, or silent timing where no device exists or the silent back-end is chosen.

#include "platform/SoundDevice.h"

#include "platform/base/FileIo.h"

#include <QtCore/QIODevice>
#include <QtMultimedia/QAudioDevice>
#include <QtMultimedia/QAudioFormat>
#include <QtMultimedia/QAudioSink>
#include <QtMultimedia/QAudioSource>
#include <QtMultimedia/QMediaDevices>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// One channel of 8-bit samples at 11025 frames a second, so a second of sound takes 11025 bytes.
constexpr CWaveFormat kRecordingFormat{1, 11025, 8, false};

// Sample widths without a counterpart here, such as 24 bits, give Unknown; OpenSink then turns to
// the output's preferred format.
QAudioFormat::SampleFormat QtSampleFormat(const CWaveFormat& format)
{
    if (format.bFloat)
        return QAudioFormat::Float;
    switch (format.wBitsPerSample) {
    case 8: return QAudioFormat::UInt8;
    case 16: return QAudioFormat::Int16;
    case 32: return QAudioFormat::Int32;
    default: return QAudioFormat::Unknown;
    }
}

// The fields are filled in before the verdict is known, so format must not be used after a false
// result.
bool ToWaveFormat(const QAudioFormat& qt, CWaveFormat& format)
{
    format.nChannels = static_cast<uint16_t>(std::max(0, qt.channelCount()));
    format.nSamplesPerSec = static_cast<uint32_t>(std::max(0, qt.sampleRate()));
    format.bFloat = qt.sampleFormat() == QAudioFormat::Float;
    switch (qt.sampleFormat()) {
    case QAudioFormat::UInt8: format.wBitsPerSample = 8; break;
    case QAudioFormat::Int16: format.wBitsPerSample = 16; break;
    case QAudioFormat::Int32:
    case QAudioFormat::Float: format.wBitsPerSample = 32; break;
    default: return false;
    }
    return format.IsSupported();
}

// Serves a sound to the audio sink in the sink's format.
class CWaveStream final : public QIODevice {
public:
    CWaveStream(const CWaveData& data, const CWaveFormat& output)
        : m_resampler(data, output.nChannels, output.nSamplesPerSec), m_output(output)
    {
    }

    CWaveResampler& Resampler() { return m_resampler; }
    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override
    {
        // 4096 is a nominal figure, not a count: it signals that more can be read until the
        // resampler reaches its end.
        return (m_resampler.AtEnd() ? 0 : 4096) + QIODevice::bytesAvailable();
    }

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        // Only whole frames are served: with 4-byte frames and a maxSize of 4098, 1024 frames are
        // asked for and the last 2 bytes stay unused.
        const size_t block = m_output.BlockAlign();
        const size_t frames = static_cast<size_t>(maxSize) / block;
        if (frames == 0)
            return 0;
        m_samples.resize(frames * m_output.nChannels);
        // Fewer frames than asked may come back near the end, so only those made are converted and
        // counted. Once nothing is left the result is 0 bytes and the sink runs idle, which
        // PollEnded looks for.
        const size_t made = m_resampler.Render(m_samples.data(), frames);
        CWaveData out;
        out.format = m_output;
        AppendSamples(out, m_samples.data(), made * m_output.nChannels);
        std::memcpy(data, out.bytes.data(), out.bytes.size());
        return static_cast<qint64>(out.bytes.size());
    }

    qint64 writeData(const char*, qint64) override { return -1; }

private:
    CWaveResampler m_resampler;
    CWaveFormat m_output;
    std::vector<float> m_samples;
};

class CWaveDevice final : public CSoundDevice {
public:
    // m_recordFormat reads the member m_data, as the parameter has been moved from by then; this
    // relies on m_data being declared before it.
    CWaveDevice(const CSoundBackendChoice& choice, CWaveData data, bool newRecording)
        : m_choice(choice), m_data(std::move(data)),
          m_recordFormat(newRecording ? kRecordingFormat : m_data.format)
    {
        if (newRecording)
            m_data.format = kRecordingFormat;
    }

    ~CWaveDevice() override { Stop(); }

    bool IsWave() const override { return true; }

    DWORD Length() override
    {
        if (m_mode == Mode::Recording)
            return RecordedPosition();
        return m_data.LengthMs();
    }

    DWORD Position() override
    {
        switch (m_mode) {
        case Mode::Idle: return m_pos;
        case Mode::Recording: return RecordedPosition();
        case Mode::Playing: break;
        }
        // Playing without a sink is the silent case, timed by the clock alone.
        if (!m_sink)
            return m_clock.Position();
        // The frames the reader has handed out, less those still in the sink's buffer.
        const size_t served = m_stream->Resampler().SourceFrame();
        const qint64 buffered = std::max<qint64>(0, m_sink->bufferSize() - m_sink->bytesFree());
        // Converts the buffered bytes to frames of the source. For example, 19200 bytes of 16-bit
        // stereo at 48000 Hz are 4800 output frames, which is 4800 * 11025 / 48000 = 1102 frames
        // of an 11025 Hz sound, about 100 ms.
        const uint64_t bufferedFrames = static_cast<uint64_t>(buffered) / std::max<uint32_t>(1, m_output.BlockAlign()) *
                                        m_data.format.nSamplesPerSec / std::max<uint32_t>(1, m_output.nSamplesPerSec);
        // Both values are unsigned, so a buffer estimate larger than the frames served must give 0
        // instead of wrapping round.
        const size_t frame = served > bufferedFrames ? served - bufferedFrames : 0;
        // The clamp needs m_from <= m_to, which holds because Play opens a sink only when from <
        // to.
        return std::clamp(m_data.MsAtFrame(frame), m_from, m_to);
    }

    MCIERROR Play(DWORD from, DWORD to) override
    {
        // Stopping first releases the previous sink or finishes a running take before the range is
        // overwritten.
        Stop();
        m_from = from;
        m_to = to;
        m_mode = Mode::Playing;
        if (from < to && OpenSink(from, to))
            return 0;
        // Reached for an empty range, a silent back-end, a missing output or a sink that failed to
        // start: the sound then runs its time in silence and still counts as played.
        m_clock.Start(from, to);
        return 0;
    }

    MCIERROR Record(DWORD from, DWORD to) override
    {
        Stop();
        // StartTake reads both limits, so they are set before it runs. A to of 0 means recording
        // without a limit.
        m_from = from;
        m_to = to;
        if (m_choice.backend != SoundTesting::Backend::Automatic) {
            if (!m_choice.recordingInput)
                return MCIERR_NO_RECORDING_DEVICE;
            StartTake(m_recordFormat);
            m_clock.Start(from, to == 0 ? UINT32_MAX : to);
            m_mode = Mode::Recording;
            return 0;
        }
        const QAudioDevice input = QMediaDevices::defaultAudioInput();
        if (input.isNull())
            return MCIERR_NO_RECORDING_DEVICE;
        QAudioFormat wanted;
        wanted.setChannelCount(m_recordFormat.nChannels);
        wanted.setSampleRate(static_cast<int>(m_recordFormat.nSamplesPerSec));
        wanted.setSampleFormat(QtSampleFormat(m_recordFormat));
        // The take may thus be recorded in another format than the one asked for; Save converts to
        // m_recordFormat later.
        if (!input.isFormatSupported(wanted))
            wanted = input.preferredFormat();
        CWaveFormat takeFormat;
        if (!ToWaveFormat(wanted, takeFormat))
            return MCIERR_NO_RECORDING_DEVICE;
        m_source = std::make_unique<QAudioSource>(input, wanted);
        m_sourceIo = m_source->start();
        if (!m_sourceIo || m_source->error() != QAudio::NoError) {
            m_source.reset();
            m_sourceIo = nullptr;
            return MCIERR_NO_RECORDING_DEVICE;
        }
        // Comes after the source has started, because StartTake cuts off the old sound from m_from
        // on; a failed start leaves that sound whole and the mode Idle.
        StartTake(takeFormat);
        m_mode = Mode::Recording;
        return 0;
    }

    void Seek(DWORD to) override
    {
        // Stop writes m_pos itself, so the new position has to be set after it.
        Stop();
        m_pos = to;
    }

    void Stop() override
    {
        m_ended = false;
        switch (m_mode) {
        case Mode::Idle: return;
        case Mode::Playing:
            // Position needs the Playing mode, the sink and the stream, so it is asked before any
            // of them goes.
            m_pos = Position();
            if (m_sink)
                m_sink->stop();
            // The sink reads through a plain pointer to the stream and has to go first.
            m_sink.reset();
            m_stream.reset();
            break;
        case Mode::Recording:
            FinishTake();
            break;
        }
        m_mode = Mode::Idle;
    }

    // Takes effect for the next take and for Save. A running take keeps the format it started
    // with, since Capture works in m_data.format.
    MCIERROR SetRecordFormat(const CWaveFormat& format) override
    {
        m_recordFormat = format;
        return 0;
    }

    const CWaveFormat* RecordFormat() const override { return &m_recordFormat; }

    MCIERROR Save(const std::string& path) override
    {
        // The conversion works on a separate result; the sound in memory keeps its own format.
        const std::string bytes = WriteWaveBytes(ConvertWave(m_data, m_recordFormat));
        const bool saved = SaveFileAtomically(
            path, std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
        return saved ? 0 : MCIERR_FILE_NOT_SAVED;
    }

    bool IsRunning() override { return m_mode != Mode::Idle || m_ended; }

    // Has to be called regularly while recording, since the input is read only here and when the
    // take finishes. The end is reported once: Stop sets the mode to Idle, so the next call gives
    // false.
    bool PollEnded() override
    {
        if (m_ended) {
            m_ended = false;
            return true;
        }
        bool ended = false;
        if (m_mode == Mode::Playing) {
            if (m_sink) {
                const QAudio::State state = m_sink->state();
                // The reader's end alone is not enough, as the sink may still be playing its
                // buffer; idle or stopped means that has run dry. A sink that stopped on an error
                // ends the sound wherever the reader is.
                ended = (m_stream->Resampler().AtEnd() &&
                         (state == QAudio::IdleState || state == QAudio::StoppedState)) ||
                        (state == QAudio::StoppedState && m_sink->error() != QAudio::NoError);
            } else {
                ended = m_clock.Reached();
            }
        } else if (m_mode == Mode::Recording) {
            Capture();
            ended = m_data.FrameCount() >= m_limitFrame;
        }
        if (!ended)
            return false;
        // Worked out while the mode still tells playing from recording, and stored after Stop,
        // whose own estimate from the sink's buffer could fall short of m_to.
        const DWORD end = m_mode == Mode::Playing ? m_to : RecordedPosition();
        Stop();
        m_pos = end;
        return true;
    }

private:
    enum class Mode { Idle, Playing, Recording };

    bool OpenSink(DWORD from, DWORD to)
    {
        if (m_choice.backend != SoundTesting::Backend::Automatic)
            return false;
        const QAudioDevice output = QMediaDevices::defaultAudioOutput();
        if (output.isNull())
            return false;
        QAudioFormat format;
        format.setChannelCount(m_data.format.nChannels);
        format.setSampleRate(static_cast<int>(m_data.format.nSamplesPerSec));
        format.setSampleFormat(QtSampleFormat(m_data.format));
        // When the device can't take the sound's own format, the stream resamples to the device's
        // preferred one.
        if (format.sampleFormat() == QAudioFormat::Unknown || !output.isFormatSupported(format))
            format = output.preferredFormat();
        if (!ToWaveFormat(format, m_output))
            return false;
        m_stream = std::make_unique<CWaveStream>(m_data, m_output);
        // The resampler is confined to the requested range, so its end marks the end of playing
        // and not the end of the whole sound.
        m_stream->Resampler().SeekToSourceFrame(m_data.FrameAtMs(from));
        m_stream->Resampler().SetEndSourceFrame(m_data.FrameAtMs(to));
        m_stream->open(QIODevice::ReadOnly);
        m_sink = std::make_unique<QAudioSink>(output, format);
        m_sink->start(m_stream.get());
        // Both objects are dropped, because Position and PollEnded take a null m_sink as the sign
        // to use the clock.
        if (m_sink->error() != QAudio::NoError) {
            m_sink.reset();
            m_stream.reset();
            return false;
        }
        return true;
    }

    // A new take replaces the sound from the recording's start on.
    void StartTake(const CWaveFormat& format)
    {
        CWaveData kept;
        kept.format = m_data.format;
        // substr stops at the end of the bytes, so a start beyond the sound keeps all of it and
        // the take follows directly.
        kept.bytes = m_data.bytes.substr(0, m_data.FrameAtMs(m_from) * m_data.format.BlockAlign());
        m_data = ConvertWave(kept, format);
        // Counted after the conversion, as a change of sample rate changes the number of kept
        // frames.
        m_takeStart = m_data.FrameCount();
        // From 1000 to 3000 ms at 11025 Hz allows 2000 * 11025 / 1000 = 22050 frames after
        // m_takeStart. In 32 bits the product would overflow after about six and a half minutes.
        m_limitFrame = m_to == 0 ? SIZE_MAX
                                 : m_takeStart + static_cast<size_t>(uint64_t{m_to - m_from} *
                                                                     format.nSamplesPerSec / 1000);
    }

    // Brings the recorded frames into the sound: the input's bytes, or silence at real speed.
    void Capture()
    {
        if (m_sourceIo) {
            const QByteArray bytes = m_sourceIo->readAll();
            m_pending.append(bytes.constData(), static_cast<size_t>(bytes.size()));
            const size_t block = m_data.format.BlockAlign();
            // A read may end inside a frame. With 4-byte frames, 1 byte left over and 9 new ones
            // make 10: 8 join the sound and 2 wait in m_pending.
            const size_t whole = m_pending.size() - m_pending.size() % block;
            m_data.bytes.append(m_pending, 0, whole);
            m_pending.erase(0, whole);
        } else {
            const uint64_t elapsed = m_clock.Position() - m_from;
            // The total is worked out from the take's start each time, so rounding never adds up:
            // 500 ms at 11025 Hz want 5512 frames, and only those still missing are added.
            const size_t want = m_takeStart + static_cast<size_t>(elapsed * m_data.format.nSamplesPerSec / 1000);
            if (want > m_data.FrameCount()) {
                // Silence goes through AppendSamples as 0.0f because its byte value depends on the
                // format; unsigned 8-bit samples are not silent at 0.
                std::vector<float> silence((want - m_data.FrameCount()) * m_data.format.nChannels, 0.0f);
                AppendSamples(m_data, silence.data(), silence.size());
            }
        }
        // A late poll can bring in more than was asked for, so the surplus is cut off.
        if (m_data.FrameCount() > m_limitFrame)
            m_data.bytes.resize(m_limitFrame * m_data.format.BlockAlign());
    }

    void FinishTake()
    {
        // Fetches what the input still holds while the source is open; the position is taken
        // afterwards to include it.
        Capture();
        m_pos = RecordedPosition();
        if (m_source)
            m_source->stop();
        m_source.reset();
        m_sourceIo = nullptr;
        // A partial frame left here would shift the samples of the next take.
        m_pending.clear();
    }

    // Measured from the start of the sound, so it includes the part kept from before the take.
    DWORD RecordedPosition() const { return m_data.MsAtFrame(m_data.FrameCount()); }

    CSoundBackendChoice m_choice;
    CWaveData m_data;
    CWaveFormat m_recordFormat;
    CWaveFormat m_output;
    Mode m_mode = Mode::Idle;
    DWORD m_pos = 0;
    DWORD m_from = 0;
    DWORD m_to = 0;
    bool m_ended = false;
    size_t m_takeStart = 0;
    size_t m_limitFrame = SIZE_MAX;
    CPlayClock m_clock;
    // Declared before m_sink and so destroyed after it, as the sink reads from it.
    std::unique_ptr<CWaveStream> m_stream;
    std::unique_ptr<QAudioSink> m_sink;
    std::unique_ptr<QAudioSource> m_source;
    // Owned by m_source and valid only as long as that is. Null during a take means silent
    // recording.
    QIODevice* m_sourceIo = nullptr;
    std::string m_pending;
};

} // namespace

// Opens no audio hardware: Play and Record ask for the default device each time, so one connected
// later is found.
std::unique_ptr<CSoundDevice> OpenWaveDevice(const CSoundBackendChoice& choice, CWaveData data,
                                             bool newRecording)
{
    return std::make_unique<CWaveDevice>(choice, std::move(data), newRecording);
}
