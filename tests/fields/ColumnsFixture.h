#pragma once
// The 32 field columns over the data module with its built-in tables, in a shown window, with
// dialogs answered through the seam.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include <memory>

#include "data/DmRisk.h"
#include "data/refdata/EmbeddedTables.h"
#include "fields/CropFrame.h"
#include "fields/Crops.h"
#include "testsupport/ScriptedDialogs.h"

namespace tillwise::testing {

inline constexpr int kMaltBarley = 3;
inline constexpr int kChickpeas = 11;

class ColumnsFixture : public ::testing::Test {
protected:
    void SetUp() override {
        dm = std::make_unique<TdmRisk>(BuiltInTablePacket);
        riskAreaIndex = RiskAreaOffering({kMaltBarley, kChickpeas});
        ASSERT_GE(riskAreaIndex, 0);
        dm->SetRiskAreaIndexSource([this] { return riskAreaIndex; });
        crops = std::make_unique<TCrops>(*dm, dialogs);
        crops->LocationChosen = [this] { return locationChosen; };
        crops->SoilTypeIndex = [this] { return soilTypeIndex; };
        area.resize(32 * 110, 803);
        for (int i = 0; i < kMaxFields; ++i)
            crops->AddCrop(&area);
        area.show();
        area.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&area));
    }
    // The first risk area index whose crop list holds every crop of `codes` (and, with
    // `irrigation`, whose land uses include irrigated land).
    int RiskAreaOffering(std::initializer_list<int> codes, bool irrigation = false) {
        TTable& list = dm->cdsCrops;
        for (int r = irrigation ? 1 : 0; r < (irrigation ? 5 : kRiskAreaCount); ++r) {
            bool all = true;
            for (int code : codes) {
                list.SetFiltered(false);
                all = all && list.Locate("Code", code) &&
                      list.AsBoolean("RA" + std::to_string(r + 1));
            }
            if (all) {
                list.SetFiltered(true);
                return r;
            }
        }
        list.SetFiltered(true);
        return -1;
    }

    TCropFrame& Column(int fieldId) { return *crops->Crop(fieldId - 1); }
    TTable& Record(int fieldId) { return Column(fieldId).ClientDataSet1; }
    // The user picks the choice item carrying `code`.
    static void Choose(QComboBox* box, int code) {
        const int index = box->findData(code);
        ASSERT_GE(index, 0) << "no item " << code;
        box->setCurrentIndex(index);
        emit box->activated(index);
    }
    // Puts a store record of scenario `s` at field position `fieldId`, filled by `fill`.
    void StoreRecord(int s, int fieldId, const std::function<void(TTable&)>& fill) {
        dm->AppendFieldRecord(s, fieldId);
        dm->cdsRisk.Edit();
        fill(dm->cdsRisk);
        dm->cdsRisk.Post();
    }

    // The user types `text` into `edit`, which has the focus while the keys go in.
    static void Type(QLineEdit* edit, const QString& text) {
        edit->setFocus(Qt::TabFocusReason);
        QTest::keyClicks(edit, text);
    }
    // The user selects the whole text of `edit` and deletes it.
    static void Erase(QLineEdit* edit) {
        edit->setFocus(Qt::TabFocusReason);
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
    }
    // The user leaves whatever input has the focus (the typed text goes into its record).
    void Leave() { area.setFocus(Qt::TabFocusReason); }
    static void Click(QCheckBox* box) { QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, 10)); }

    std::unique_ptr<TdmRisk> dm;
    int riskAreaIndex = -1;
    int soilTypeIndex = 0;
    bool locationChosen = true;
    ScriptedDialogs dialogs;
    QWidget area;
    std::unique_ptr<TCrops> crops;
};

} // namespace tillwise::testing
