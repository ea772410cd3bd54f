// The main window's status bar, as panels that share its width: the open
// archive's name and what it holds, the message of the last command, and a
// link that follows some messages ("Открыть папку"). The right-hand part
// of the bar is left free for the progress bar lying over it.
#pragma once

#include <QLabel>
#include <QString>
#include <QWidget>

namespace ui {

// A label that shows as much of its text as fits, cut with "…" where
// `mode` says, and can be made as narrow as its owner wants; its text and
// its accessible name stay whole.
class ElidedLabel : public QLabel {
  Q_OBJECT

 public:
  ElidedLabel(Qt::TextElideMode mode, QWidget* parent = nullptr);

  // The text as shown in the label's width.
  QString ShownText() const;
  // The width the whole text needs.
  int FullWidth() const;

  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  Qt::TextElideMode mode_;
};

class StatusPanels : public QWidget {
  Q_OBJECT

 public:
  explicit StatusPanels(QWidget* parent = nullptr);

  // Names the open archive (`name`, the whole `path` as its tooltip) and
  // what it holds (`summary`); both empty: no archive.
  void SetArchive(const QString& name, const QString& path, const QString& summary);
  // The message panel's text, with `tip` as its tooltip.
  void SetMessage(const QString& text, const QString& tip = {});
  // A link after the message, or none when `text` is empty; clicking it
  // sends LinkActivated.
  void SetLink(const QString& text, const QString& tip = {});
  // Keeps the panels left of `obstacle` (a widget lying over the bar).
  void KeepClearOf(QWidget* obstacle);
  // Shares the width out again: the archive's summary whole where it fits,
  // its name in what the message leaves of the archive's half, the message
  // and the link in the rest.
  void Arrange();

  QString Message() const { return message_->text(); }
  // "photos.MAF — 3 файла, 534 bytes", or empty with no archive open.
  QString ArchiveText() const;

  ElidedLabel* NamePanel() const { return name_; }
  ElidedLabel* SummaryPanel() const { return summary_; }
  ElidedLabel* MessagePanel() const { return message_; }
  QLabel* LinkPanel() const { return link_; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 signals:
  void LinkActivated();

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  ElidedLabel* name_;
  ElidedLabel* summary_;
  ElidedLabel* message_;
  QLabel* link_;
  QWidget* obstacle_ = nullptr;
};

}  // namespace ui
