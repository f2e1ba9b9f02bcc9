#pragma once
// What every XML text from outside is held to, TBX files and a workbook's
// parts alike: no DTD or external entity loaded (parameter entities are
// never parsed), a declared entity refused by the reader's handler before
// it can be referred to, and any expansion bounded.

#include <expat.h>

#include <cstddef>

namespace glossik::detail {

inline void GuardXml(XML_Parser parser, XML_EntityDeclHandler refuse, std::size_t threshold)
{
    XML_SetEntityDeclHandler(parser, refuse);
    XML_SetParamEntityParsing(parser, XML_PARAM_ENTITY_PARSING_NEVER);
    XML_SetBillionLaughsAttackProtectionMaximumAmplification(parser, 4.0f);
    XML_SetBillionLaughsAttackProtectionActivationThreshold(parser, threshold);
}

} // namespace glossik::detail
