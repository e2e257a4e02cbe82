#pragma once
// The heat map window: the week picture of one channel of the viewer's recording (days by
// hours in the bands' colours), the hour's maximum or mean, a cell's figures as its tool tip,
// copied as a picture.

#include "core/view/heatmapgrid.h"

#include <QWidget>

#include <optional>

class QComboBox;
class QPushButton;

namespace kav {

class TQUMAForm;

class THeatMapForm : public QWidget {
    Q_OBJECT
public:
    explicit THeatMapForm(TQUMAForm* viewer, QWidget* parent = nullptr);

    TQUMAForm* Viewer = nullptr;

    // Computes again when the recording or the chosen channel's samples changed.
    void Follow();
    void Compute();
    // The picture at the size the window shows it.
    QImage Picture() const;
    void CopyClick();
    const std::optional<HeatMapGrid>& Grid() const { return m_grid; }
    int Channel() const;
    HeatMapValue Value() const;

    QComboBox* ChannelBox = nullptr;
    QComboBox* ValueBox = nullptr;
    QWidget* PictureBox = nullptr;
    QPushButton* CopyButton = nullptr;
    QPushButton* CloseButton = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FillChannels();
    std::vector<quint64> Signature() const;

    std::optional<HeatMapGrid> m_grid;
    std::vector<quint64> m_signature;
};

}  // namespace kav
