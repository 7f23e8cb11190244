/*
 * Checks SettingDisplay's lookups in SettingKeyTable, the fixed table of setting keys. For each of
 * the thirteen used ids it compares name, label, level, page type, extension, the two open-dialog
 * titles and the six show flags. It then checks the not-found values for unknown ids, the variable
 * rows of RESPONSE_FORMAT, and how label lookups record the last id found. Text turns a null
 * pointer into a visible marker so that EXPECT_EQ can compare every getter result as a string.
 */
#include "SettingDisplay.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

std::string Text(const char* p) { return p ? p : "<null>"; }

TEST(SettingDisplay, EveryKeyOfTheTable) {
    struct Row {
        int id;
        const char* name;
        int level;
        const char* label;
        int page;
        const char* ext;
        const char* positive;
        const char* negative;
        int flags[6];
    };
    // Expected contents of every used record in id order; the extension and title columns are
    // filled only for the three feedback keys.
    const Row rows[] = {
        {0, "INSTRUCTION_FORMAT", 2, "IDS_RADIOINSTRUCTION", 2, "", "", "", {1, 1, 1, 1, 1, 1}},
        {1, "FINAL_MESSAGE_FORMAT", 2, "IDS_RADIOFINALMESSAGE", 2, "", "", "", {1, 1, 1, 1, 1, 1}},
        {2, "PAUSE", 1, "IDS_RADIOPAUSE", 0, "", "", "", {1, 0, 0, 0, 0, 0}},
        {3, "TRIAL_ORDER", 1, "IDS_RADIOTRIALORDER", 1, "", "", "", {0, 0, 0, 0, 0, 0}},
        {4, "TRAINING_ORDER", 2, "IDS_RADIOTRAININGORDER", 1, "", "", "", {0, 0, 0, 0, 0, 0}},
        {5, "IMAGE_FORMAT", 2, "IDS_RADIOIMAGE", 2, "", "", "", {0, 0, 1, 0, 0, 1}},
        {6, "TEXT_FORMAT", 2, "IDS_RADIOTEXT", 2, "", "", "", {1, 1, 1, 1, 0, 1}},
        {7, "CORRECT", 2, "IDS_RADIOCORRECT", 0, "", "", "", {0, 1, 0, 1, 0, 0}},
        {8,
         "TEXT_FEEDBACK",
         2,
         "IDS_RADIOTEXTFEEDBACK",
         4,
         "txt",
         "IDS_OPENFILE_TEXTUALFEEDBACKPOSITIVE",
         "IDS_OPENFILE_TEXTUALFEEDBACKNEGATIVE",
         {0, 0, 0, 0, 0, 0}},
        {9,
         "DISPLAY_FEEDBACK",
         2,
         "IDS_RADIODISPLAYFEEDBACK",
         4,
         "bmp",
         "IDS_OPENFILE_VISUALFEEDBACKPOSITIVE",
         "IDS_OPENFILE_VISUALFEEDBACKNEGATIVE",
         {0, 0, 0, 0, 0, 0}},
        {10,
         "SOUND_FEEDBACK",
         2,
         "IDS_RADIOSOUNDFEEDBACK",
         4,
         "wav",
         "IDS_OPENFILE_AUDIOFEEDBACKPOSITIVE",
         "IDS_OPENFILE_AUDIOFEEDBACKNEGATIVE",
         {0, 0, 0, 0, 0, 0}},
        {11, "INPUT", 1, "IDS_RADIOKEYRESPONSE", 3, "", "", "", {0, 0, 0, 0, 0, 0}},
        {12, "RESPONSE_FORMAT", 1, "IDS_RADIOFILERESPONSE", 0, "", "", "", {0, 0, 1, 0, 0, 0}},
    };
    SettingDisplay keys;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // Each string getter goes through Text, so a null return fails as a readable '<null>'
        // rather than breaking the string comparison.
        EXPECT_EQ(Text(keys.GetName(r.id)), r.name);
        EXPECT_EQ(Text(keys.GetLabel(r.id)), r.label);
        EXPECT_EQ(keys.GetLevel(r.id), r.level);
        EXPECT_EQ(keys.GetPageType(r.id), r.page);
        EXPECT_EQ(Text(keys.GetExtension(r.id)), r.ext);
        EXPECT_EQ(Text(keys.GetOpenTitlePositive(r.id)), r.positive);
        EXPECT_EQ(Text(keys.GetOpenTitleNegative(r.id)), r.negative);
        const int flags[6] = {keys.GetShowFlag0(r.id), keys.GetShowFlag1(r.id), keys.GetShowFlag2(r.id),
                              keys.GetShowFlag3(r.id), keys.GetShowFlag4(r.id), keys.GetShowFlag5(r.id)};
        for (int f = 0; f < 6; ++f) EXPECT_EQ(flags[f], r.flags[f]) << "flag " << f;
        // GetIdByLabel finds a record by its exact label and also sets the id that GetLastId
        // reports next.
        EXPECT_EQ(keys.GetIdByLabel(r.label), r.id);
        EXPECT_EQ(keys.GetLastId(), r.id);
    }
}

TEST(SettingDisplay, UnusedRecordsAreAllZero) {
    // Records 13 up to MAX_SETTING_KEYS must match a zero-filled buffer of the record's size byte
    // for byte. Each used record must carry its own index as id, so an id is also its table
    // position.
    const char zeros[sizeof(SETTING_KEY)] = {};
    for (int i = 13; i < MAX_SETTING_KEYS; ++i)
        EXPECT_EQ(std::memcmp(&SettingKeyTable[i], zeros, sizeof(SETTING_KEY)), 0) << i;
    for (int i = 0; i < 13; ++i) EXPECT_EQ(SettingKeyTable[i].id, i);
}

TEST(SettingDisplay, UnknownIdsGiveTheNotFoundValues) {
    SettingDisplay keys;
    // 13 is the first unused id, and -1 and 50 lie outside the table. Text getters give null,
    // level and flags give 0, and page type gives -1.
    for (int id : {13, -1, 50}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(keys.GetName(id), nullptr);
        EXPECT_EQ(keys.GetLabel(id), nullptr);
        EXPECT_EQ(keys.GetLevel(id), 0);
        EXPECT_EQ(keys.GetPageType(id), -1);
        EXPECT_EQ(keys.GetExtension(id), nullptr);
        EXPECT_EQ(keys.GetOpenTitlePositive(id), nullptr);
        EXPECT_EQ(keys.GetOpenTitleNegative(id), nullptr);
        EXPECT_EQ(keys.GetShowFlag0(id), 0);
        EXPECT_EQ(keys.GetShowFlag5(id), 0);
        EXPECT_EQ(keys.GetRowName(id, 0), nullptr);
        EXPECT_EQ(keys.GetRowLabel(id, 0), nullptr);
    }
    EXPECT_EQ(Text(keys.GetLabel(0)), "IDS_RADIOINSTRUCTION");
    // A prefix of a real label does not match; the whole string is compared.
    EXPECT_EQ(keys.GetIdByLabel("IDS_RADIOPAUS"), -1);
    // After a failed label lookup the last id reads -1.
    EXPECT_EQ(keys.GetLastId(), -1);
    EXPECT_EQ(keys.GetIdByLabel("ids_radiopause"), -1);  // exact, with case
    // A null label is answered with -1 rather than being dereferenced.
    EXPECT_EQ(keys.GetIdByLabel(nullptr), -1);
}

TEST(SettingDisplay, VariableRowsOfTheResponseFormat) {
    // The ten named rows of RESPONSE_FORMAT (id 12), in row order.
    const char* names[] = {"$RESPONSE", "$RESP_STATUS", "$RTIME",        "$SUBJECT", "$TITLE",
                           "$GROUP",    "$FILESCRIPT",  "$WAVEDURATION", "$TRIAL",   "$DATE_SUBJECT"};
    const char* labels[] = {"IDS_LISTRESPONSERESPONSESUBJECT", "IDS_LISTRESPONSEERRORRESPONSE",
                            "IDS_LISTRESPONSETIMERESPONSE",    "IDS_LISTRESPONSENAMESUBJECT",
                            "IDS_LISTRESPONSETITLESCRIPT",     "IDS_LISTRESPONSEGROUPSUBJECT",
                            "IDS_LISTRESPONSENAMESCRIPT",      "IDS_LISTRESPONSEWAVEDURATION",
                            "IDS_LISTRESPONSENUMTRIAL",        "IDS_LISTDATESUBJECT"};
    SettingDisplay keys;
    for (int row = 0; row < 10; ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(Text(keys.GetRowName(12, row)), names[row]);
        EXPECT_EQ(Text(keys.GetRowLabel(12, row)), labels[row]);
        // A label matches only in the row given. A hit returns the record's id and a miss returns
        // 0, so a miss reads the same as id 0.
        EXPECT_EQ(keys.GetIdByRowLabel(labels[row], row), 12);
        EXPECT_EQ(keys.GetIdByRowLabel(labels[row], (row + 1) % 10), 0);  // another row
    }
    EXPECT_EQ(Text(keys.GetRowName(12, 9)), "$DATE_SUBJECT");
    // Rows past the last named one, and rows of records with no rows at all, give an empty string
    // rather than null, for any row up to 49.
    EXPECT_EQ(Text(keys.GetRowName(12, 10)), "");
    EXPECT_EQ(Text(keys.GetRowName(0, 0)), "");
    EXPECT_EQ(Text(keys.GetRowLabel(12, 49)), "");
    // A row outside the 50 is refused, not read past.
    EXPECT_EQ(keys.GetRowName(12, 50), nullptr);
    // Row 50 also gives 0 here, even with a label that exists in row 9.
    EXPECT_EQ(keys.GetIdByRowLabel("IDS_LISTDATESUBJECT", 50), 0);
    EXPECT_EQ(keys.GetIdByRowLabel("IDS_NOSUCHLABEL", 0), 0);
}

TEST(SettingDisplay, NameAndLabelShareOneBufferThePointersDoNot) {
    SettingDisplay keys;
    // The extension pointer is taken before two other getters run and must still read bmp and
    // point into the table record itself. The name and the label are each compared before the next
    // getter call.
    const char* ext = keys.GetExtension(9);
    const char* name = keys.GetName(12);
    EXPECT_STREQ(name, "RESPONSE_FORMAT");
    EXPECT_STREQ(keys.GetLabel(7), "IDS_RADIOCORRECT");
    EXPECT_STREQ(ext, "bmp");
    EXPECT_EQ(ext, SettingKeyTable[9].extension);
    // Flag 4 differs between INSTRUCTION_FORMAT and TEXT_FORMAT, which shows that GetShowFlag4
    // reads the record of the id given.
    EXPECT_EQ(keys.GetShowFlag4(0), 1);
    EXPECT_EQ(keys.GetShowFlag4(6), 0);
}

}  // namespace
