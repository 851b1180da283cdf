// The print settings: their values after creation, copying between controls, the print font
// and its flag, and the stored layout.

#include <QJsonArray>
#include <QJsonObject>
#include <gtest/gtest.h>

#include "EditorFixture.h"
#include "TestSupport.h"
#include "hexeditor/KorHexEditorEx.h"
#include "hexeditor/PrintOptions.h"
#include "platform/StoredLayout.h"

namespace vexa {
namespace {

// A flat snapshot of every print setting, so one helper compares two option objects. The flags are
// kept as raw bits, so a mismatch prints as a number.
struct PrintValues {
  int left, top, right, bottom;
  QString header, footer;
  uint8_t flags;
};

// Braced initialisation fills the fields in declaration order, so the accessor calls must stay in
// the order left, top, right, bottom, header, footer, flags.
PrintValues ValuesOf(const TKorHPrintOptions& o) {
  return {o.MarginLeft(), o.MarginTop(),  o.MarginRight(), o.MarginBottom(),
          o.PageHeader(), o.PageFooter(), o.Flags().Bits()};
}

// Compares field by field instead of using an operator== on PrintValues, so a failure names the
// setting that differs.
void ExpectValues(const TKorHPrintOptions& o, const PrintValues& v) {
  const PrintValues got = ValuesOf(o);
  EXPECT_EQ(got.left, v.left);
  EXPECT_EQ(got.top, v.top);
  EXPECT_EQ(got.right, v.right);
  EXPECT_EQ(got.bottom, v.bottom);
  EXPECT_EQ(got.header, v.header);
  EXPECT_EQ(got.footer, v.footer);
  EXPECT_EQ(got.flags, v.flags);
}

// Each flag is a bit at the position of its enumerator. The defaults are exactly selection-bold
// and monochrome.
constexpr uint8_t kDefaultFlags = (1u << pfSelectionBold) | (1u << pfMonochrome);

TEST(KorHPrintOptions, NewOptionsHoldTheDefaults) {
  TKorHPrintOptions o;
  ExpectValues(o, {20, 15, 25, 25, QString(), QString(), kDefaultFlags});
  EXPECT_EQ(o.FlagNames(), (QStringList{"pfSelectionBold", "pfMonochrome"}));
  // The set is built in a different order from the names above, so this equality does not depend
  // on the order of construction.
  EXPECT_EQ(o.Flags(), (TKorHPrintFlags{pfMonochrome, pfSelectionBold}));
}

TEST(KorHPrintOptions, IndexedAccessorsMapTheirIndices) {
  TKorHPrintOptions o;
  // Each index i stores 100 + i, so every value read back shows which index wrote it.
  for (int index : {1, 2, 3, 4, 0, 7}) o.SetMargin(index, 100 + index);
  // 1 left, 2 top, 3 right; every other index is the bottom, so the last one wins.
  EXPECT_EQ(o.MarginLeft(), 101);
  EXPECT_EQ(o.MarginTop(), 102);
  EXPECT_EQ(o.MarginRight(), 103);
  EXPECT_EQ(o.MarginBottom(), 107);
  // Reading with an index outside 1..3, here -5, falls to the bottom margin just as writing does.
  EXPECT_EQ(o.GetMargin(-5), 107);
  o.SetHeader(0, "head");
  o.SetHeader(1, "foot");
  EXPECT_EQ(o.PageHeader(), "head");
  EXPECT_EQ(o.PageFooter(), "foot");
}

TEST(KorHPrintOptions, FlagNamesRoundTripAndUnknownNamesAreRefused) {
  TKorHPrintOptions o;
  const QStringList all{"pfSelectionOnly",      "pfSelectionBold",   "pfMonochrome",
                        "pfUseBackgroundColor", "pfCurrentViewOnly", "pfIncludeRuler"};
  o.SetFlagNames(all);
  EXPECT_EQ(o.Flags().Bits(), 0x3F);
  EXPECT_EQ(o.FlagNames(), all);
  o.SetFlagNames({});
  EXPECT_EQ(o.Flags().Bits(), 0);
  o.SetFlagNames({"pfIncludeRuler"});
  // The list holds a valid name before the unknown one, and the message names only the unknown
  // one.
  EXPECT_EQ(test::MessageOf([&] { o.SetFlagNames({"pfMonochrome", "pfColour"}); }), "Invalid print flag pfColour");
  // The refused call left the flags as they were, so the valid name in it was not applied either.
  EXPECT_EQ(o.FlagNames(), QStringList{"pfIncludeRuler"});
}

TEST(KorHPrintOptions, AssignCopiesEveryValueAndRefusesOtherSources) {
  TKorHPrintOptions source, target;
  source.SetMarginLeft(1);
  source.SetMarginTop(2);
  source.SetMarginRight(3);
  source.SetMarginBottom(4);
  source.SetPageHeader("Header");
  source.SetPageFooter("Footer");
  source.SetFlags({pfSelectionOnly, pfIncludeRuler});
  target.Assign(&source);
  ExpectValues(target, ValuesOf(source));

  QObject foreign;
  // Passes only when MessageOf does not return its "no exception" text, that is, when Assign
  // throws EConvertError for a foreign source or null.
  EXPECT_NE(test::MessageOf<EConvertError>([&] { target.Assign(&foreign); }), "no exception");
  EXPECT_NE(test::MessageOf<EConvertError>([&] { target.Assign(nullptr); }), "no exception");
  ExpectValues(target, ValuesOf(source));
}

class PrintSettingsTest : public test::EditorTest {};

TEST_F(PrintSettingsTest, ControlOwnsItsSettingsAndCopiesAssignedOnes) {
  ExpectValues(*Editor->PrintOptions(), {20, 15, 25, 25, QString(), QString(), kDefaultFlags});
  EXPECT_TRUE(Editor->UseEditorFontForPrinting());
  EXPECT_TRUE(Editor->PrintFont()->SameAs(*Editor->Font()));
  EXPECT_NE(Editor->PrintFont(), Editor->Font());

  TKorHexEditorEx other;
  other.PrintOptions()->SetMarginLeft(7);
  other.PrintOptions()->SetPageFooter("page");
  other.PrintOptions()->SetFlags({pfCurrentViewOnly});
  TKorHPrintOptions* own = Editor->PrintOptions();
  // SetPrintOptions copies into the editor's own object rather than keeping the pointer, so
  // destroying other leaves the editor unaffected.
  Editor->SetPrintOptions(other.PrintOptions());
  EXPECT_EQ(Editor->PrintOptions(), own);
  ExpectValues(*own, ValuesOf(*other.PrintOptions()));

  // Changing the owned font directly keeps the editor's font in use; assigning one does not.
  Editor->PrintFont()->SetHeight(-20);
  EXPECT_TRUE(Editor->UseEditorFontForPrinting());
  TFont font;
  font.SetName("Liberation Mono");
  font.SetHeight(-11);
  TFont* ownFont = Editor->PrintFont();
  // SetPrintFont likewise copies into the owned font, and it is this setter that clears
  // UseEditorFontForPrinting.
  Editor->SetPrintFont(&font);
  EXPECT_EQ(Editor->PrintFont(), ownFont);
  EXPECT_TRUE(ownFont->SameAs(font));
  EXPECT_FALSE(Editor->UseEditorFontForPrinting());
}

TEST_F(PrintSettingsTest, StoredLayoutKeepsTheSettingsAsNestedObjects) {
  Editor->PrintOptions()->SetMarginTop(33);
  Editor->PrintOptions()->SetPageHeader("Title");
  Editor->PrintOptions()->SetFlags({pfUseBackgroundColor});
  const QJsonObject stored = WriteStoredLayout(Editor.get());
  const QJsonObject print = stored.value("PrintOptions").toObject();
  // QJsonObject keeps its keys sorted, so this is the alphabetical list of the seven stored
  // settings.
  EXPECT_EQ(print.keys(), (QStringList{"Flags", "MarginBottom", "MarginLeft", "MarginRight", "MarginTop", "PageFooter",
                                       "PageHeader"}));
  EXPECT_EQ(print.value("Flags").toArray(), QJsonArray{"pfUseBackgroundColor"});
  EXPECT_TRUE(stored.value("PrintFont").isObject());

  // Reading fills the existing objects without the setters: the print font keeps the
  // editor's font in use.
  TKorHexEditorEx other;
  TKorHPrintOptions* own = other.PrintOptions();
  QJsonObject layout{{"PrintOptions", print}, {"PrintFont", QJsonObject{{"Name", "Courier New"}, {"Height", -15}}}};
  ReadStoredLayout(&other, layout);
  EXPECT_EQ(other.PrintOptions(), own);
  ExpectValues(*own, ValuesOf(*Editor->PrintOptions()));
  EXPECT_EQ(other.PrintFont()->Height(), -15);
  EXPECT_TRUE(other.UseEditorFontForPrinting());

  // Set through the setter, the flag survives a write and a read into a third editor, so the flag
  // itself is part of the stored layout.
  other.SetUseEditorFontForPrinting(false);
  TKorHexEditorEx third;
  ReadStoredLayout(&third, WriteStoredLayout(&other));
  EXPECT_FALSE(third.UseEditorFontForPrinting());
}

}  // namespace
}  // namespace vexa
