#pragma once
// The in-memory model of one project. Fixed capacities throughout: nothing
// grows per picture or per organ; every organ is one GBK text record.
#include <array>
#include <cstddef>
#include <string>
#include <vector>

namespace grix {

constexpr int kMaxPictures = 255;
constexpr int kSlotsPerPicture = 256; // slot 0 header, 1..255 organs
constexpr int kMaxOrgans = 255;
constexpr int kClipboardSize = 255;
constexpr int kMaxVariables = 16;
constexpr int kMaxKeys = 40;

// The active screen model, copied out of its screen.lib record.
struct ActiveScreen {
    std::string name;
    int canvasWidth = 432;
    int canvasHeight = 144;
    float scale = 2.25f;
    int minSpacing = 4;
    int downloadStart = 0;
    int downloadEnd = 0;
    int downloadSize = 0;
    int keyCount = 0;
    std::array<std::string, kMaxKeys> keyName{};
    std::array<int, kMaxKeys> keyStyle{};
    std::array<unsigned char, kMaxKeys> systemKey{};
};

// One entry of the active comm device's variable table.
struct Variable {
    std::string name;
    int kind = 0; // 1 byte variable, 0 bit variable
    int radix = 10;
    int readOnly = 0;
    unsigned char multiSelect = 0;
    int unitBytes = 1;
    int start = 0;
    int end = 0;
    int encoding = 0;
    int lower = 0;
    int upper = 0;
};

using PictureSlots = std::array<std::string, kSlotsPerPicture>;

class CProject {
public:
    CProject();
    CProject(const CProject &) = default;
    CProject(CProject &&) = default;
    CProject &operator=(const CProject &) = default;
    CProject &operator=(CProject &&) = default;
    virtual ~CProject() = default;

    // The picture being edited: its organ count (its header holds it once the
    // picture is committed), how many of its organs carry the selection mark
    // (never written to a file) and the organ the property panel shows.
    int organCount = 0;
    int selectedCount = 0;
    int focusOrgan = 0;
    int currentPicture = 1;
    int pictureCount = 1;
    // organs[p][0] is the header of picture p+1, organs[p][1..255] its organ slots.
    std::vector<PictureSlots> organs; // kMaxPictures entries
    std::string projectSettings;
    std::string rationSettings;
    std::string alarmSettings;
    ActiveScreen screen;
    int integrated = 1;
    int baudRate = 9600;
    int station = 1;
    int reserved1 = 0;
    int reserved2 = 0;
    std::string deviceName;
    int varCount = 0;
    int currentVar = 0;
    int firstByteVar = 0;
    int firstBitVar = 0;
    int firstWritableByteVar = 0;
    int firstWritableBitVar = 0;
    int firstByteVarOrdinal = 0;
    int firstBitVarOrdinal = 0;
    int firstWritableByteVarOrdinal = 0;
    int firstWritableBitVarOrdinal = 0;
    std::array<Variable, kMaxVariables> variables{};

    // The state of a new project: one picture, empty settings, default link.
    void initialise();
    // Appends a picture at zero-based index (always pictureCount) and makes
    // it current. Refused (false) at kMaxPictures.
    bool addPicture(int index);
    // Removes the picture at zero-based index; the caller then loads
    // organCount (loadOrganCount). Refused (false)
    // for the only picture or an index out of range.
    bool deletePicture(int index);
    // Duplicates picture `source` (zero-based) into `target` (0..pictureCount,
    // pictureCount = append): over it when `overwrite`, else inserted before
    // it. Refused (false) when it would exceed kMaxPictures or an index is out
    // of range. Defined in PictureCopy.cpp.
    bool copyPicture(bool overwrite, int source, int target);
    // Rewrites every header's up and down targets into a chain.
    void renumberPictures();
    // Writes organCount into the current header and clears every selection.
    void commitPicture();
    // organCount and selectedCount from the current picture (its header count
    // and its selection marks); focusOrgan becomes 0.
    void loadOrganCount();
    // Commits the current picture, makes picture `number` (1-based) current
    // and loads its organ count.
    bool switchPicture(int number);
    // Organ count written in the header of picture `number` (1-based).
    int pictureOrganCount(int number) const;

    // Appends a new organ of `type` (0..6) at window pixel (px, py) and makes
    // it the only selection and the focus. Returns its slot, or 0 when the
    // picture is full or the type is unknown. The caller clears the previous
    // selection first.
    int newOrgan(int type, int px, int py);

    // Sets currentVar to the variable the ordinal names among the candidates
    // (kind 1 byte, 0 bit; read/write ones only when writableOnly), else to the
    // first (read/write) variable of the kind. Returns currentVar.
    int resolveOrdinal(int kind, int ordinal, bool writableOnly);
    // The record with the reference at pos re-validated against the table.
    std::string repairReference(std::string record, std::size_t pos, int kind, bool writableOnly);
    // After a comm device change (the new device already active): repairs
    // every organ of every picture and empties the ration and alarm records
    // (the editing session forgets its clipboard and history). The settings follow the device
    // through rebindToNewDevice (settings/DeviceFollow.h), which calls this.
    void rebindAfterDeviceChange();
    // After a screen model change: function keys whose key no longer exists
    // get key 0.
    void rebindAfterScreenChange();

    // Header and organ slots of the current picture.
    PictureSlots &current() { return organs[static_cast<std::size_t>(currentPicture - 1)]; }
    const PictureSlots &current() const { return organs[static_cast<std::size_t>(currentPicture - 1)]; }
};

} // namespace grix
