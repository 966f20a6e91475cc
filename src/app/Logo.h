#pragma once
// The program's two logos on the command panel, drawn rather than loaded so they stay sharp at
// every display scale: a field under the sun above, a rising margin curve below.

#include <QWidget>

namespace tillwise {

class TLogo final : public QWidget {
    Q_OBJECT
public:
    enum class Kind { Field, Margin };
    explicit TLogo(Kind kind, QWidget* parent = nullptr);
    QSize sizeHint() const override { return {81, 64}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Kind kind_;
};

} // namespace tillwise
