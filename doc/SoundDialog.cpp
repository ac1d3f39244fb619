/*
 * Plays, records and picks a wave sound through MCI commands sent to one open device. User actions
 * arrive in OnCommand; playing and recording run in the background, and their end comes back as a
 * message that event passes to OnNotify, which resets the state. Meanwhile a timer copies the
 * device's position to the slider and the readout. m_nDevice (0 for none) and the playing and
 * recording flags decide what UpdateButtons enables, so it runs after they change. A new recording
 * exists only in the open device until OnOK saves it, so closing the device discards it.
 */
#include "doc/SoundDialog.h"

#include "platform/DataExchange.h"
#include "platform/FileDialog.h"
#include "platform/Messages.h"
#include "platform/Prompt.h"
#include "platform/StringTable.h"
#include "platform/SysColorBitmapButton.h"
#include "platform/WndId.h"
#include "res/resource.h"

#include <QtCore/QFile>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSlider>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>

namespace {

// Seconds with two decimals in the C locale, into a text such as "Length\n%4.2f sec".
QString FormatSeconds(UINT nFormat, DWORD milliseconds)
{
    // The UTF-8 bytes need a named owner because asprintf reads them through a raw pointer. 1500
    // ms becomes 1.5, which %4.2f prints as 1.50.
    const QByteArray format = LoadString(nFormat).toUtf8();
    return QString::asprintf(format.constData(), milliseconds * 0.001);
}

QLabel* MakeReadout(QWidget* parent, UINT nID)
{
    auto* label = new QLabel(parent);
    label->setAlignment(Qt::AlignCenter);
    label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    label->setMinimumWidth(90);
    // The id ties the label to DoDataExchange, which fills it from the matching string member.
    SetDlgCtrlID(label, nID);
    return label;
}

} // namespace

CSoundDialog::CSoundDialog(QWidget* pParent) : CDialog(IDD_SOUND, pParent), m_pSlider(new QSlider(Qt::Horizontal, this))
{
    setWindowTitle(QStringLiteral("Edit Sound Attachment"));
    auto* file = new QLineEdit(this);
    file->setReadOnly(true);
    file->setMinimumWidth(300);
    SetDlgCtrlID(file, IDC_SOUND_FILE);
    SetDlgCtrlID(m_pSlider, IDC_SOUND_POSITION);
    m_pSlider->setTickPosition(QSlider::NoTicks);
    m_pSlider->setRange(0, 0);
    // Without tracking, value() keeps the old position during a drag, so the handlers below read
    // sliderPosition() instead.
    m_pSlider->setTracking(false);

    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(new QLabel(QStringLiteral("File:"), this));
    fileRow->addWidget(file);
    auto* positionRow = new QHBoxLayout;
    positionRow->addWidget(MakeReadout(this, IDC_SOUND_POSITION_TEXT));
    positionRow->addWidget(m_pSlider, 1);
    positionRow->addWidget(MakeReadout(this, IDC_SOUND_LENGTH_TEXT));

    // The three device buttons are placeholders named after their bitmaps until OnInitDialog
    // loads them.
    auto* deviceRow = new QHBoxLayout;
    for (const auto& [nID, name] : {std::pair{IDC_SOUND_PLAY, "SOUND_PLAY"}, std::pair{IDC_SOUND_STOP, "SOUND_STOP"},
                                    std::pair{IDC_SOUND_RECORD, "SOUND_RECORD"}}) {
        auto* button = new QPushButton(QString::fromLatin1(name), this);
        // Only the id is set here; BindButton follows in OnInitDialog, on the bitmap button loaded
        // for the same id.
        SetDlgCtrlID(button, nID);
        deviceRow->addWidget(button);
    }
    deviceRow->addStretch();
    auto* browse = new QPushButton(QStringLiteral("Browse..."), this);
    BindButton(browse, IDC_SOUND_BROWSE);
    deviceRow->addWidget(browse);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    ok->setDefault(true);
    BindButton(ok, IDOK);
    BindButton(buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole), IDCANCEL);
    // There is no help content.
    QPushButton* help = buttons->addButton(QStringLiteral("Help"), QDialogButtonBox::HelpRole);
    SetDlgCtrlID(help, ID_HELP);
    help->setEnabled(false);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fileRow);
    layout->addLayout(positionRow);
    layout->addLayout(deviceRow);
    layout->addWidget(buttons);

    m_timer.setInterval(kTimerPeriod);
    connect(&m_timer, &QTimer::timeout, this, [this] { ShowPosition(GetPosition()); });
    // Seeks when the thumb is released and on page and arrow steps, not while it is dragged.
    connect(m_pSlider, &QSlider::sliderReleased, this, [this] { OnSliderSeek(m_pSlider->sliderPosition()); });
    // SliderMove is left out because the release of the thumb already seeks; the other actions
    // have no release, so they seek here.
    connect(m_pSlider, &QSlider::actionTriggered, this, [this](int action) {
        if (action != QAbstractSlider::SliderMove && action != QAbstractSlider::SliderNoAction)
            OnSliderSeek(m_pSlider->sliderPosition());
    });
}

CSoundDialog::~CSoundDialog()
{
    // The device closes with the dialog; the timer stops with it.
    m_timer.stop();
    CloseDevice();
}

void CSoundDialog::DoDataExchange(CDataExchange* pDX)
{
    // The three texts are exchanged together, so each UpdateData(FALSE) in ShowLength or
    // ShowPosition also rewrites the file name.
    DDX_Text(pDX, IDC_SOUND_FILE, m_strSoundFile);
    DDX_Text(pDX, IDC_SOUND_POSITION_TEXT, m_strPosition);
    DDX_Text(pDX, IDC_SOUND_LENGTH_TEXT, m_strLength);
}

BOOL CSoundDialog::OnInitDialog()
{
    CDialog::OnInitDialog();
    for (UINT nID : {IDC_SOUND_PLAY, IDC_SOUND_RECORD, IDC_SOUND_STOP}) {
        auto* button = new CSysColorBitmapButton(this);
        // One button that fails to load ends the whole dialog as cancelled, before any device is
        // opened.
        if (!button->AutoLoad(nID, this)) {
            delete button;
            EndDialog(IDCANCEL);
            return TRUE;
        }
        BindButton(button, nID);
    }
    // A failure is reported inside OpenDevice and does not end the dialog: UpdateButtons then
    // leaves Browse as the way to pick another file. It must come first, as the calls below read
    // m_nDevice.
    OpenDevice(m_strSoundFile);
    UpdateButtons();
    ShowLength(GetLength());
    ShowPosition(0);
    return TRUE;
}

void CSoundDialog::OnCommand(UINT nID)
{
    switch (nID) {
    case IDC_SOUND_PLAY: OnPlay(); break;
    case IDC_SOUND_RECORD: OnRecord(); break;
    // Stop only tells the device; the flags, the timer and the buttons are left to OnNotify.
    case IDC_SOUND_STOP: StopDevice(); break;
    case IDC_SOUND_BROWSE: OnBrowse(); break;
    default: CDialog::OnCommand(nID); break;
    }
}

// ---- the device ---------------------------------------------------------------------------

MCIERROR CSoundDialog::OpenDevice(const QString& file)
{
    // Expects no open device, since m_nDevice is overwritten; callers close the old one first.
    // Errors are shown before they are returned, so a caller must not show them again.
    MCI_OPEN_PARMS open;
    open.lpstrDeviceType = "waveaudio";
    open.lpstrElementName = QFile::encodeName(file).toStdString();
    MCIERROR error = mciSendCommand(0, MCI_OPEN, MCI_OPEN_TYPE | MCI_OPEN_ELEMENT | MCI_WAIT, &open);
    if (error == 0) {
        m_nDevice = open.wDeviceID;
        MCI_SET_PARMS set;
        // Lengths, positions and slider values are all handled in milliseconds. A device that
        // refuses this unit is closed again and counts as not opened.
        set.dwTimeFormat = MCI_FORMAT_MILLISECONDS;
        error = mciSendCommand(m_nDevice, MCI_SET, MCI_SET_TIME_FORMAT | MCI_WAIT, &set);
        if (error == 0)
            return 0;
        CloseDevice();
    }
    ShowDeviceError(error);
    return error;
}

void CSoundDialog::ShowDeviceError(MCIERROR error)
{
    // Zero-filled, so the text[0] test below also holds when the lookup writes nothing.
    char text[500] = {};
    const QString message = mciGetErrorString(error, text, sizeof text) && text[0] ? QString::fromLocal8Bit(text)
                                                                                  : LoadString(IDS_MCI_ERROR);
    AfxMessageBox(message, MB_OK);
}

void CSoundDialog::CloseDevice()
{
    // Makes repeated calls harmless: the destructor and the error path of OnRecord may come after
    // an earlier close.
    if (m_nDevice == 0)
        return;
    MCI_GENERIC_PARMS close;
    mciSendCommand(m_nDevice, MCI_CLOSE, MCI_WAIT, &close);
    m_nDevice = 0;
}

MCIERROR CSoundDialog::SeekTo(DWORD position)
{
    if (m_nDevice == 0)
        return MCIERR_INVALID_DEVICE_ID;
    MCI_SEEK_PARMS seek;
    seek.dwTo = position;
    return mciSendCommand(m_nDevice, MCI_SEEK, MCI_TO | MCI_WAIT, &seek);
}

MCIERROR CSoundDialog::StartPlaying()
{
    if (m_nDevice == 0)
        return MCIERR_INVALID_DEVICE_ID;
    MCI_PLAY_PARMS play;
    // MCI_NOTIFY without MCI_WAIT returns at once; the end of playback is reported to this object
    // and arrives in event.
    play.dwCallback = this;
    return mciSendCommand(m_nDevice, MCI_PLAY, MCI_NOTIFY, &play);
}

MCIERROR CSoundDialog::StartRecording()
{
    if (m_nDevice == 0)
        return MCIERR_INVALID_DEVICE_ID;
    MCI_WAVE_SET_PARMS set;
    set.dwTimeFormat = MCI_FORMAT_MILLISECONDS;
    // The format fields depend on each other: 1 channel of 8 bits makes a block of 1 byte, and
    // 11025 samples of 1 byte make 11025 bytes per second. Change them together.
    set.nChannels = 1;
    set.nSamplesPerSec = 11025;
    set.nAvgBytesPerSec = 11025;
    set.nBlockAlign = 1;
    set.wBitsPerSample = 8;
    MCIERROR error = mciSendCommand(m_nDevice, MCI_SET,
                                    MCI_WAIT | MCI_SET_TIME_FORMAT | MCI_WAVE_SET_CHANNELS | MCI_WAVE_SET_SAMPLESPERSEC |
                                        MCI_WAVE_SET_AVGBYTESPERSEC | MCI_WAVE_SET_BLOCKALIGN | MCI_WAVE_SET_BITSPERSAMPLE,
                                    &set);
    if (error != 0)
        return error;
    MCI_RECORD_PARMS record;
    record.dwCallback = this;
    record.dwFrom = 0;
    // The device ends the recording by itself at 60000 ms and notifies, so a recording that
    // reaches the limit ends through OnNotify as well.
    record.dwTo = kRecordLimit;
    return mciSendCommand(m_nDevice, MCI_RECORD, MCI_NOTIFY | MCI_FROM | MCI_TO, &record);
}

void CSoundDialog::StopDevice()
{
    if (m_nDevice == 0)
        return;
    MCI_GENERIC_PARMS stop;
    mciSendCommand(m_nDevice, MCI_STOP, MCI_WAIT, &stop);
}

MCIERROR CSoundDialog::SaveRecording(const QString& file)
{
    if (m_nDevice == 0)
        return MCIERR_INVALID_DEVICE_ID;
    MCI_SAVE_PARMS save;
    save.lpfilename = QFile::encodeName(file).toStdString();
    return mciSendCommand(m_nDevice, MCI_SAVE, MCI_SAVE_FILE | MCI_WAIT, &save);
}

DWORD CSoundDialog::GetLength()
{
    // No device and a failed query both give 0, which ShowLength turns into an empty slider range.
    if (m_nDevice == 0)
        return 0;
    MCI_STATUS_PARMS status;
    status.dwItem = MCI_STATUS_LENGTH;
    return mciSendCommand(m_nDevice, MCI_STATUS, MCI_STATUS_ITEM | MCI_WAIT, &status) == 0 ? status.dwReturn : 0;
}

DWORD CSoundDialog::GetPosition()
{
    if (m_nDevice == 0)
        return 0;
    MCI_STATUS_PARMS status;
    status.dwItem = MCI_STATUS_POSITION;
    return mciSendCommand(m_nDevice, MCI_STATUS, MCI_STATUS_ITEM | MCI_WAIT, &status) == 0 ? status.dwReturn : 0;
}

// ---- what the dialog shows ----------------------------------------------------------------

void CSoundDialog::ShowLength(DWORD length)
{
    // The slider takes an int, so a length of 3000000000 ms is capped at 2147483647 for the range,
    // while the readout below still shows the full length. Set the range before calling
    // ShowPosition, because the slider clamps its value to it.
    m_pSlider->setRange(0, static_cast<int>(std::min<DWORD>(length, INT32_MAX)));
    m_strLength = FormatSeconds(IDS_SOUND_LENGTH, length);
    UpdateData(FALSE);
}

void CSoundDialog::ShowPosition(DWORD position)
{
    const int value = static_cast<int>(std::min<DWORD>(position, INT32_MAX));
    // A timer tick must not pull the thumb away while the user drags it; the readout keeps
    // following the device.
    if (m_pSlider->value() != value && !m_pSlider->isSliderDown())
        m_pSlider->setValue(value);
    m_strPosition = FormatSeconds(IDS_SOUND_POSITION, position);
    UpdateData(FALSE);
}

void CSoundDialog::EnableControl(UINT nID, bool enable)
{
    if (QWidget* control = GetDlgItem(nID))
        control->setEnabled(enable);
}

void CSoundDialog::UpdateButtons()
{
    if (m_nDevice == 0) {
        EnableControl(IDC_SOUND_PLAY, false);
        EnableControl(IDC_SOUND_STOP, false);
        EnableControl(IDC_SOUND_RECORD, false);
        EnableControl(IDC_SOUND_BROWSE, true);
        return;
    }
    // A device runs one job at a time, so everything but Stop waits until it ends. OK waits too,
    // which keeps OnOK from saving a recording still in progress.
    const bool busy = m_bPlaying || m_bRecording;
    // After a recording the name holds the untitled text, which is not empty, so a recording can
    // be played before it is saved.
    EnableControl(IDC_SOUND_PLAY, !busy && !m_strSoundFile.isEmpty());
    EnableControl(IDC_SOUND_STOP, busy);
    EnableControl(IDC_SOUND_RECORD, !busy);
    EnableControl(IDC_SOUND_BROWSE, !busy);
    EnableControl(IDOK, !busy);
}

// ---- the user's actions -------------------------------------------------------------------

void CSoundDialog::OnPlay()
{
    // The flag and timer are set only after a successful start, since a refused one sends no
    // notification to clear them.
    if (StartPlaying() != 0)
        return;
    m_bPlaying = true;
    m_timer.start();
    UpdateButtons();
}

void CSoundDialog::OnRecord()
{
    // The dialog only counts as holding a recording once the device has started one; when it
    // cannot start, the file shown before comes back.
    const QString previous = m_bUnsavedRecording ? QString() : m_strSoundFile;
    // Closing drops any earlier unsaved recording. Its untitled text names no file, which is why
    // previous is empty in that case.
    CloseDevice();
    MCIERROR error = OpenDevice(QString());
    if (error == 0) {
        error = StartRecording();
        if (error != 0)
            ShowDeviceError(error);
    }
    if (error != 0) {
        m_bUnsavedRecording = false;
        CloseDevice();
        m_strSoundFile = previous;
        // Only an invalid file loses its name. After other errors the name stays, so a device that
        // cannot be opened does not remove the attachment.
        if (OpenDevice(m_strSoundFile) == MCIERR_INVALID_FILE)
            m_strSoundFile.clear();
        UpdateData(FALSE);
        UpdateButtons();
        ShowLength(GetLength());
        ShowPosition(0);
        return;
    }
    m_strSoundFile = LoadString(IDS_UNTITLED_SOUND);
    UpdateData(FALSE);
    m_bUnsavedRecording = true;
    m_bRecording = true;
    // The final length is unknown while recording, so the slider spans the full 60 seconds;
    // OnNotify replaces this with the real length.
    ShowLength(kRecordLimit);
    ShowPosition(0);
    m_timer.start();
    UpdateButtons();
}

void CSoundDialog::OnNotify()
{
    m_timer.stop();
    // Has to be tested before the flag is cleared below. Only a recording changes the length;
    // playing leaves it as it was.
    if (m_bRecording)
        ShowLength(GetLength());
    ShowPosition(0);
    // StartPlaying gives no start position, so without this rewind the next Play would begin at
    // the end of the sound.
    SeekTo(0);
    m_bRecording = false;
    m_bPlaying = false;
    UpdateButtons();
}

void CSoundDialog::OnSliderSeek(int position)
{
    // Clamped before the cast, as -1 would turn into 4294967295.
    const DWORD to = static_cast<DWORD>(std::max(position, 0));
    SeekTo(to);
    ShowPosition(to);
}

void CSoundDialog::OnBrowse()
{
    CFileDialog dialog(TRUE, QStringLiteral(".wav"), QString(), OFN_FILEMUSTEXIST | OFN_HIDEREADONLY,
                       LoadString(IDS_WAVE_FILTER), this);
    // Cancelling leaves the current sound untouched, including an unsaved recording; choosing a
    // file gives that recording up.
    if (dialog.DoModal() != IDOK)
        return;
    m_strSoundFile = dialog.GetPathName();
    m_bUnsavedRecording = false;
    CloseDevice();
    if (OpenDevice(m_strSoundFile) == MCIERR_INVALID_FILE)
        m_strSoundFile.clear();
    UpdateData(FALSE);
    UpdateButtons();
    ShowLength(GetLength());
    ShowPosition(0);
}

void CSoundDialog::OnOK()
{
    if (m_bUnsavedRecording) {
        CFileDialog dialog(FALSE, QStringLiteral(".wav"), QString(), OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY,
                           LoadString(IDS_WAVE_FILTER), this);
        if (dialog.DoModal() != IDOK)
            return;
        // The recording stays in the dialog until it is saved, so that a failed save can be
        // answered with another file.
        if (const MCIERROR error = SaveRecording(dialog.GetPathName()); error != 0) {
            ShowDeviceError(error);
            return;
        }
        // The real path replaces the untitled text only after a successful save, so the caller
        // does not read that text as a file name after OK.
        m_strSoundFile = dialog.GetPathName();
        UpdateData(FALSE);
        m_bUnsavedRecording = false;
    }
    EndDialog(IDOK);
}

bool CSoundDialog::event(QEvent* event)
{
    // The outcome carried by the message is not examined: a run that finished, was stopped or
    // failed is wound up in the same way.
    if (static_cast<UINT>(event->type()) == GetMciNotifyMessage()) {
        if (auto* message = dynamic_cast<CMessageEvent*>(event))
            message->m_lResult = 0;
        OnNotify();
        return true;
    }
    return CDialog::event(event);
}
