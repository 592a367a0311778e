#pragma once

#include "app/app.h"
#include "ui/waveform_view.h"

#include <QAction>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QSlider>
#include <QSplitter>

namespace kalvendo {

class QtMediaControl;
class SampleListView;
class SettingsStore;

// The preview below the list: the current row's waveform and numbers in a pane that
// shares a splitter with the list, the preview volume in the play bar, and the Loop
// and "Play at matched loudness" toggles. A click in the waveform plays the row from
// there; Space in it plays the dragged range, or stops what plays.
class Preview : public QObject {
    Q_OBJECT
  public:
    // Takes the list's place in client with a splitter of the list and the pane; the
    // pane's strip holds the volume slider (as wide as volumeArea), Loop and "Play at
    // matched loudness"; "Preview pane" joins viewMenu. media
    // may be nullptr (a window given another player): then only the pane works.
    Preview(QMainWindow* window, QWidget* client, SampleListView* list, App& app,
            QtMediaControl* media, QMenu* viewMenu, QRect volumeArea);

    void useSettings(SettingsStore& store);

    QSplitter* splitter() const { return splitter_; }
    QWidget* pane() const { return pane_; }
    WaveformView* waveform() const { return waveform_; }
    QLabel* numbers() const { return numbers_; }
    QLabel* metadata() const { return metadata_; }
    QSlider* volumeSlider() const { return volume_; }
    QAction* paneAction() const { return showPane_; }
    QAction* loopAction() const { return loop_; }
    QAction* matchedAction() const { return matched_; }
    // Shows the row's file, or nothing for -1.
    void showRow(int row);

  private:
    void setVolume(int db);
    void playFrom(std::int64_t frame);
    void onSpace();
    QString rowNumbers(const Row& row) const;

    App& app_;
    SampleListView* list_;
    QtMediaControl* media_;
    QSplitter* splitter_;
    QWidget* pane_;
    WaveformView* waveform_;
    QLabel* numbers_;
    QLabel* metadata_;
    QSlider* volume_;
    QAction* showPane_;
    QAction* loop_;
    QAction* matched_;
    int row_ = -1;
    bool sized_ = false;
    std::string file_;
};

} // namespace kalvendo
