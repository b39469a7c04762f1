// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/logger/limitsdialog.h"

#include "app/logger/charttexts.h"
#include "app/logger/loggertexts.h"
#include "app/look/accessiblenames.h"
#include "device/valuetext.h"
#include "platform/messagebox.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace tk86::logger {

namespace {

// Lets the user edit a low and a high limit for each channel. The constructor fills the fields
// from the given limits, and accept turns their text back into tenths, checks it, and replaces
// result_ only when every channel passes. Until then, and after a cancel, result_ holds the limits
// the dialog was opened with.
QString LimitText(std::optional<int> tenths) {
    return tenths ? QString::fromStdString(TenthsText(*tenths)) : QString();
}

} // namespace

LimitsDialog::LimitsDialog(const Limits& limits, QWidget* parent) : QDialog(parent), result_(limits) {
    setObjectName(QStringLiteral("dlgLimits"));
    setWindowTitle(text::LimitsTitle());
    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(text::LowLimit(), this), 0, 1);
    grid->addWidget(new QLabel(text::HighLimit(), this), 0, 2);
    // What may be typed on the way to a number; whether it is one is checked on OK.
    const QRegularExpression typing(QStringLiteral("-?[0-9]{0,5}(\\.[0-9]?)?"));
    for (std::size_t c = 0; c < LimitChannels; ++c) {
        const int row = static_cast<int>(c) + 1;
        grid->addWidget(new QLabel(QStringLiteral("CH%1").arg(row), this), row, 0);
        // One body makes both fields of a channel; the pointer to low_ or high_ says where the
        // field is kept and which grid column it gets. Row 0 holds the headings, so CH1 sits in
        // row 1.
        for (auto [fields, name, value] : {std::tuple{&low_, "limitLow%1", limits[c].low},
                                           std::tuple{&high_, "limitHigh%1", limits[c].high}}) {
            auto* field = new QLineEdit(LimitText(value), this);
            field->setObjectName(QString::fromLatin1(name).arg(row));
            field->setValidator(new QRegularExpressionValidator(typing, field));
            (*fields)[c] = field;
            grid->addWidget(field, row, fields == &low_ ? 1 : 2);
        }
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // accept is virtual in QDialog, so OK runs the checks below before anything closes.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(new QLabel(text::LimitsHint(), this));
    layout->addWidget(buttons);
    tk86::NameControls(this);
}

void LimitsDialog::accept() {
    // Values are gathered in a local copy, so an error in CH3 does not leave CH1 and CH2 changed.
    // Returning without QDialog::accept keeps the dialog open, with the focus in a field to
    // correct.
    Limits limits;
    for (std::size_t c = 0; c < LimitChannels; ++c) {
        const QString channel = QStringLiteral("CH%1").arg(c + 1);
        for (auto [field, limit] :
             {std::pair{low_[c], &limits[c].low}, std::pair{high_[c], &limits[c].high}}) {
            const QString typed = field->text().trimmed();
            // An empty field is a valid answer: that limit stays unset.
            if (typed.isEmpty()) continue;
            *limit = ParseTenths(typed.toStdString());
            if (!*limit) {
                tk86::ShowMessage(text::LimitNotANumber(channel), tk86::MsgIcon::Information,
                                  text::LimitsTitle(), this);
                field->setFocus();
                return;
            }
        }
        // Equal limits are refused too: 25.0 and 25 both give 250. The check needs both values; a
        // single limit has nothing to cross.
        if (limits[c].low && limits[c].high && *limits[c].low >= *limits[c].high) {
            tk86::ShowMessage(text::LimitsCrossed(channel), tk86::MsgIcon::Information, text::LimitsTitle(),
                              this);
            low_[c]->setFocus();
            return;
        }
    }
    result_ = limits;
    QDialog::accept();
}

} // namespace tk86::logger
