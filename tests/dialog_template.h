// Decodes a standard (not extended) dialog template byte by byte.
#ifndef TARVIMOTOR_DIALOG_TEMPLATE_H
#define TARVIMOTOR_DIALOG_TEMPLATE_H

#include <stdint.h>

#include <string>
#include <vector>

struct DialogItem {
    uint32_t style = 0;
    uint32_t exStyle = 0;
    int16_t x = 0, y = 0, cx = 0, cy = 0;
    int16_t id = 0;
    std::string windowClass; // an ordinal as "#128", a name as its text
    std::string text;
    uint16_t creationDataSize = 0;
};

struct DialogTemplate {
    std::string error; // empty when the whole template was read
    uint32_t style = 0;
    uint32_t exStyle = 0;
    int16_t x = 0, y = 0, cx = 0, cy = 0;
    std::string menu;        // empty: no menu
    std::string windowClass; // empty: the default dialog class
    std::string caption;
    uint16_t pointSize = 0;
    std::string font;
    std::vector<DialogItem> items;
};

DialogTemplate DecodeDialogTemplate(const uint8_t* bytes, size_t size);

#endif
