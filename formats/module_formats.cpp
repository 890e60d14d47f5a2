#include "formats/module_formats.h"

#include "loaders/loader_669.h"
#include "loaders/loader_dsm.h"
#include "loaders/loader_far.h"
#include "loaders/loader_med.h"
#include "loaders/loader_mod.h"
#include "loaders/loader_mod15.h"
#include "loaders/loader_mtm.h"
#include "loaders/loader_s3m.h"
#include "loaders/loader_stm.h"
#include "loaders/loader_ult.h"
#include "loaders/loader_xm.h"
#include "modlib/loader.h"
#include "uni/loader_uni.h"

// Registration pushes each loader onto the front of the chain, so detection asks them in
// the reverse of the order below: XM, UNI, ULT, MED, DSM, STM, S3M, 669, FAR, MTM, MOD and
// last the 15-instrument MOD, which has no signature and would claim almost any file.
// Register in this order: MOD15, MOD, MTM, FAR, 669, S3M, STM, DSM, MED, ULT, UNI, XM.
// Each loader takes one include above and one line below, in its place in that order.
void register_all_loaders() {
    register_loader(loader_mod15);
    register_loader(loader_mod);
    register_loader(loader_mtm);
    register_loader(loader_far);
    register_loader(loader_669);
    register_loader(loader_s3m);
    register_loader(loader_stm);
    register_loader(loader_dsm);
    register_loader(loader_med);
    register_loader(loader_ult);
    register_loader(loader_uni);
    register_loader(loader_xm);
}
