/*
 * Checks ParseStoredForm, which turns the text form of a stored object tree into a TStoredObject
 * with named properties, typed values and child objects. It also checks that bad text raises an
 * Exception whose message names the line and what was expected. One test reads a sample that holds
 * each kind of value. A parameterised suite runs broken texts through the parser and looks for
 * part of each message. A last test feeds ten thousand nested openings and expects a refusal.
 */
#include "platform/runtime/exception.h"
#include "platform/ui/stored_form.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(StoredFormTest, ReadsObjectsPropertiesAndEveryKindOfValue) {
  // The closing keyword is written END in capitals, so the parser must accept it in either case.
  // The Caption joins a doubled quote, a + concatenation and a #32 character code into one text.
  TStoredObject form = ParseStoredForm(
      "object Form1: TForm1\n"
      "  Left = -341\n"
      "  Caption = 'It''s' + ' a'#32'test'\n"
      "  OnCreate = FormCreate\n"
      "  object Memo1: TMemo\n"
      "    Lines.Strings = (\n"
      "      'one'\n"
      "      'two'\n"
      "    )\n"
      "  end\n"
      "END\n");
  EXPECT_EQ(form.Name, "Form1");
  EXPECT_EQ(form.ClassName, "TForm1");
  ASSERT_EQ(form.Properties.size(), 3u);
  EXPECT_EQ(form.Properties[0].Value.Kind, TStoredValue::TKind::Integer);
  EXPECT_EQ(form.Properties[0].Value.Integer, -341);
  EXPECT_EQ(form.Properties[1].Value.Text, "It's a test");
  EXPECT_EQ(form.Properties[2].Value.Kind, TStoredValue::TKind::Identifier);
  // Lines count from 1, so OnCreate, on the fourth line of the text, reports 4.
  EXPECT_EQ(form.Properties[2].Line, 4);
  ASSERT_EQ(form.Children.size(), 1u);
  const TStoredProperty& lines = form.Children[0].Properties.at(0);
  EXPECT_EQ(lines.Name, "Lines.Strings");
  ASSERT_EQ(lines.Value.Items.size(), 2u);  // two strings on two lines stay two items
  EXPECT_EQ(lines.Value.Items[1].Text, "two");
}

struct TBadText {
  const char* Text;
  const char* Expected;  // part of the message
};

class StoredFormErrorTest : public testing::TestWithParam<TBadText> {};

TEST_P(StoredFormErrorTest, NamesTheLineAndWhatWasExpected) {
  try {
    ParseStoredForm(GetParam().Text);
    FAIL() << "no error";
  } catch (const Exception& error) {
    EXPECT_NE(error.Message().find(GetParam().Expected), std::string::npos) << error.Message();
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StoredFormErrorTest,
    testing::Values(TBadText{"", "line 1: \"object\" expected"},
                    TBadText{"object A: TA\n  Left = 1\n", "line 3: \"end\" expected"},
                    TBadText{"object A TA\nend", "\":\" expected"},
                    TBadText{"object A: TA\n  Caption = 'open\nend", "line 2: a closing quote expected"},
                    TBadText{"object A: TA\n  Left = 99999999999\nend", "a smaller number expected"},
                    TBadText{"object A: TA\n  Caption = #300\nend", "character code below 256"},
                    TBadText{"object A: TA\n  Items = ( 'a'\nend", "line 3: a value expected"},
                    TBadText{"object A: TA\nend\nobject B: TB\nend", "end of text"},
                    TBadText{"object A: TA\n  Left = \nend", "a value expected"}));

// Ten thousand unclosed objects, and then ten thousand open parentheses in one value, must each
// raise an Exception rather than overflow the stack.
TEST(StoredFormTest, RefusesNestingDeepEnoughToExhaustTheStack) {
  std::string text;
  for (int i = 0; i < 10000; ++i) text += "object A: TA\n";
  EXPECT_THROW(ParseStoredForm(text), Exception);
  std::string lists = "object A: TA\n  X = ";
  for (int i = 0; i < 10000; ++i) lists += "(";
  EXPECT_THROW(ParseStoredForm(lists), Exception);
}

}  // namespace
