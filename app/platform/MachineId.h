// The machine identifier the HTTP headers and the scripts send: a CRC-32 over the serial numbers of
// the board and of the system firmware, as unsigned decimal text ("0" when none can be read).
#pragma once
#include <vector>

class String;

// Each serial is taken as the UTF-16 text the firmware tables are reported in (little-endian code
// units, every unit of the text): first the board's, then the system's, continuing one CRC from 0.
String ComputeMachineId(const std::vector<String>& boardSerials, const std::vector<String>& systemSerials);
// The serials of a DMI folder ("board_serial", "product_serial"); one that cannot be read adds nothing.
String ReadMachineId(const String& dmiFolder);
