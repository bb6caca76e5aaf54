// A text that code writes into a narrow field shows its beginning, as the edit fields of
// the original toolkit do: SUCESS (49 pixels) showing 100.0000 must not read 00.0000.
#include <QAbstractButton>
#include <QLineEdit>

#include "tests/app/ShellFixture.h"

namespace srdo {
namespace {

class FieldTexts : public ShellFixture {};

TEST_F(FieldTexts, AWrittenTextShowsItsBeginning) {
    for (Control c : {ctl::form1::Edit3, ctl::form1::EditID, ctl::form_test::EditDis}) {
        host().setText(c,
                       "100.0000 and more than the field can show at once, 55 AA 03 99 00 00 9C");
        auto* field = qobject_cast<QLineEdit*>(host().find(c));
        ASSERT_NE(field, nullptr) << c.name;
        EXPECT_EQ(field->cursorPosition(), 0) << c.name;
    }
}

}  // namespace
}  // namespace srdo
