// Bounded dictionary: the maxsize greatest keys offered so far, on a red-black tree.
#include "dictmaxsize.h"

// Starts empty with no worst key; worst gets its first value from the first insertion.
void initdictmaxsize(Dictmaxsize *dict, Uint maxsize) {
  dict->count = 0;
  dict->maxsize = maxsize;
  dict->worst = nullptr;
  dict->root = nullptr;
  dict->lastinserted = nullptr;
  dict->lastremoved = nullptr;
}

// While fewer than maxsize keys are held, every new key goes in and worst follows the least of
// them. Once full, only a key greater than worst enters, and the old worst is then removed.
// Example: maxsize 2 holding 3 and 5; offering 4 keeps 4 and 5 with worst 4, while offering 2
// changes nothing.
int insertDictmaxsize(Dictmaxsize *dict, Dictcomparefunction cmp, void *cmpinfo, Dictshowkey,
                      void *, void *key) {
  bool created;
  if (dict->maxsize == 0) {
    return 0;
  }
  if (dict->count < dict->maxsize) {
    if (dict->count == 0 || cmp(key, dict->worst, cmpinfo) < 0) {
      dict->worst = key;
    }
    redblacktreeinsert(key, &created, &dict->root, cmp, cmpinfo);
    if (created) {
      dict->count++;
      dict->lastinserted = key;
    }
    return 0;
  }
  if (cmp(dict->worst, key, cmpinfo) < 0) {
    redblacktreeinsert(key, &created, &dict->root, cmp, cmpinfo);
    // A key equal to one already kept leaves the dictionary unchanged.
    if (!created) {
      return 0;
    }
    dict->lastinserted = key;
    if (redblacktreedelete(dict->worst, &dict->root, cmp, cmpinfo) != 0) {
      ERRORMSG("insertDictmaxsize: deletion failed\n");
      return -2;
    }
    dict->lastremoved = dict->worst;
    // The new least key becomes worst, since the removed key was the minimum.
    dict->worst = redblacktreeminimum(dict->root);
  }
  return 0;
}
