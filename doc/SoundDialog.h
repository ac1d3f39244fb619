#pragma once

#include "platform/Dialog.h"
#include "platform/Sound.h"

#include <QtCore/QString>
#include <QtCore/QTimer>

class QSlider;

// "Edit Sound Attachment": choose, listen to or record the wave sound of an object or picture
// on the "waveaudio" device. Play moves the position slider, Record takes up to 60 seconds,
// and a new recording is saved to a file of the user's choosing before OK ends the dialog.
// The caller sets m_strSoundFile, runs DoModal and reads GetSoundFile.
class CSoundDialog : public CDialog {
public:
    static constexpr int kTimerPeriod = 250;      // ms, timer 1641
    static constexpr DWORD kRecordLimit = 60000;  // ms

    explicit CSoundDialog(QWidget* pParent = nullptr);
    ~CSoundDialog() override;

    // The sound file, empty for none.
    QString GetSoundFile() const { return m_strSoundFile; }

    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCommand(UINT nID) override;

    // The device operations, one call of the sound service each.
    MCIERROR OpenDevice(const QString& file);
    void CloseDevice();
    MCIERROR SeekTo(DWORD position);
    MCIERROR StartPlaying();
    MCIERROR StartRecording();
    void StopDevice();
    MCIERROR SaveRecording(const QString& file);
    DWORD GetLength();
    DWORD GetPosition();

    void ShowLength(DWORD length);
    void ShowPosition(DWORD position);
    void UpdateButtons();

    MCIDEVICEID GetDevice() const { return m_nDevice; }
    bool IsPlaying() const { return m_bPlaying; }
    bool IsRecording() const { return m_bRecording; }
    bool HasUnsavedRecording() const { return m_bUnsavedRecording; }
    bool IsTimerRunning() const { return m_timer.isActive(); }

    QString m_strSoundFile;
    QString m_strPosition;
    QString m_strLength;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    bool event(QEvent* event) override;

private:
    void OnPlay();
    void OnRecord();
    void OnBrowse();
    void OnNotify();
    void OnSliderSeek(int position);
    // Tells the user what went wrong: the device's own text, else the general one.
    void ShowDeviceError(MCIERROR error);
    void EnableControl(UINT nID, bool enable);

    QSlider* m_pSlider;
    QTimer m_timer;
    MCIDEVICEID m_nDevice = 0;
    bool m_bRecording = false;
    bool m_bPlaying = false;
    bool m_bUnsavedRecording = false;
};
