#pragma once

#include "audio/waveform.h"

#include <QString>
#include <QTimer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <optional>
#include <utility>

namespace kalvendo {

// The waveform of one file across the widget's whole width, every channel in a lane
// of its own over a time ruler; the line of the frame being heard; a range the user
// drags. Its columns are computed on a worker for the widget's width in device
// pixels, and the last 64 are kept.
class WaveformView : public QWidget {
    Q_OBJECT
  public:
    // The frame of the file shown that is heard now, when it plays.
    using HeardFrame = std::function<std::optional<std::int64_t>()>;
    static constexpr int keptWaveforms = 64;
    static constexpr int playheadIntervalMs = 16;

    explicit WaveformView(QWidget* parent = nullptr);

    // Shows a file; an empty path shows nothing. note is shown when the file cannot be
    // read (for instance "offline").
    void showFile(const QString& path, const QString& note = {});
    // Shows columns made elsewhere, such as the stored thumbnail of a file that is not
    // there, with a note that says why.
    void showColumns(const QString& path, WaveformColumns columns, const QString& note);
    void setHeardFrame(HeardFrame heard) { heard_ = std::move(heard); }
    const QString& path() const { return path_; }
    // Why no waveform is drawn: "offline", "missing", "cannot be read"; empty otherwise.
    const QString& note() const { return note_; }
    // The columns drawn now; nullptr while they are computed or when there are none.
    const WaveformColumns* columns() const { return shown_.get(); }
    std::optional<std::pair<std::int64_t, std::int64_t>> selection() const { return selection_; }
    void clearSelection();
    std::int64_t frameAt(double x) const;
    double xOfFrame(std::int64_t frame) const;
    // Where the playhead is drawn, in logical pixels; nullopt when it is not.
    std::optional<double> playheadX() const { return playheadX_; }
    // Writes the selected range as a WAV file in the scratch folder; its path, or
    // empty when it cannot.
    QString writeSelection() const;
    static QString scratchFolder();

  signals:
    void playFrom(std::int64_t frame);
    void spacePressed();
    // The columns for the file shown have arrived.
    void columnsShown();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    using Columns = std::shared_ptr<const WaveformColumns>;
    int wantedColumns() const;
    QString keyOf(int columns) const;
    void request();
    void arrive(const QString& key, Columns columns);
    void movePlayhead();
    void dragOut();
    void paintRuler(class QPainter& painter, const QRect& area) const;

    QString path_, note_;
    Columns shown_;
    std::list<std::pair<QString, Columns>> kept_; // the most recent first
    QString pending_;
    HeardFrame heard_;
    QTimer playhead_;
    std::optional<double> playheadX_;
    std::optional<std::pair<std::int64_t, std::int64_t>> selection_;
    std::optional<QPoint> pressedAt_;
    bool dragging_ = false, pressedInSelection_ = false;
};

} // namespace kalvendo
