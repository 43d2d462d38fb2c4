// Red-black tree of opaque keys: top-down insertion, bottom-up deletion with a path stack,
// neighbour queries and walks.
#include "redblack.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

constexpr Uint NODEBYTES = 32;  // every node counts this many bytes
static_assert(sizeof(Redblacknode) == NODEBYTES, "a node is 32 bytes");

Uint nodebytescurrent = 0;
Uint nodebytespeak = 0;

Redblacknode *newnode(void *key) {
  auto *node = static_cast<Redblacknode *>(malloc(sizeof(Redblacknode)));
  if (node == nullptr) {
    fprintf(stderr, "file %s, line %lu: malloc(%lu bytes) failed: %s\n", TOLVEXFILE,
            (Uint)__LINE__, NODEBYTES, strerror(errno));
    exit(EXIT_FAILURE);
  }
  node->key = key;
  node->left = nullptr;
  node->right = nullptr;
  node->red = 1;
  nodebytescurrent += NODEBYTES;
  if (nodebytescurrent > nodebytespeak) {
    nodebytespeak = nodebytescurrent;
  }
  return node;
}

void releasenode(Redblacknode *node) {
  nodebytescurrent -= NODEBYTES;
  free(node);
}

bool isred(const Redblacknode *node) { return node != nullptr && node->red != 0; }

// The node at *nodep is split when both its children are red (or when forced, for a newly
// attached node): it becomes red, its children black. If its parent is red as well, the tree is
// rotated at the grandparent. dirnode/dirparent are the comparison results that led from the
// parent to the node and from the grandparent to the parent. After a rotation the links of the
// parent and grandparent level are stale; the two levels below the rotated node are black, so
// the caller never uses them again before they are renewed.
void splitnode(Redblacknode **nodep, Redblacknode **parentp, Redblacknode **gparentp, int dirnode,
               int dirparent, bool force) {
  Redblacknode *node = *nodep;
  if (!force && !(isred(node->left) && isred(node->right))) {
    return;
  }
  node->red = 1;
  if (node->left != nullptr) {
    node->left->red = 0;
  }
  if (node->right != nullptr) {
    node->right->red = 0;
  }
  if (parentp == nullptr || !(*parentp)->red) {
    return;
  }
  Redblacknode *parent = *parentp;
  Redblacknode *gparent = *gparentp;
  if ((dirnode < 0) != (dirparent < 0)) {
    // The red links point different ways: the node moves up, parent and grandparent below it.
    node->red = 0;
    parent->red = 1;
    gparent->red = 1;
    if (dirnode < 0) {  // node left of parent, parent right of grandparent
      parent->left = node->right;
      node->right = parent;
      gparent->right = node->left;
      node->left = gparent;
    } else {  // node right of parent, parent left of grandparent
      parent->right = node->left;
      node->left = parent;
      gparent->left = node->right;
      node->right = gparent;
    }
    *gparentp = node;
  } else {
    // Both red links point the same way: the parent moves up.
    parent->red = 0;
    gparent->red = 1;
    if (dirnode < 0) {
      gparent->left = parent->right;
      parent->right = gparent;
    } else {
      gparent->right = parent->left;
      parent->left = gparent;
    }
    *gparentp = parent;
  }
}

// Stack of link addresses recorded on the way down during a deletion: room for 32 links in local
// storage, grown by 16 links at a time from the system allocator.
class Pathstack {
 public:
  Pathstack() = default;
  Pathstack(const Pathstack &) = delete;
  Pathstack &operator=(const Pathstack &) = delete;
  ~Pathstack() {
    if (links != local) {
      free(links);
    }
  }
  void push(Redblacknode **link) {
    if (top == allocated) {
      Uint newallocated = allocated + 16;
      Uint bytes = newallocated * sizeof(Redblacknode **);
      Redblacknode ***grown;
      if (links == local) {
        grown = static_cast<Redblacknode ***>(malloc(bytes));
        if (grown != nullptr) {
          memcpy(grown, local, sizeof(local));
        }
      } else {
        grown = static_cast<Redblacknode ***>(realloc(links, bytes));
      }
      if (grown == nullptr) {
        fprintf(stderr, "file \"%s\", line %lu: realloc(%lu) failed: %s\n", TOLVEXFILE,
                (Uint)__LINE__, bytes, strerror(errno));
        exit(EXIT_FAILURE);
      }
      links = grown;
      allocated = newallocated;
    }
    links[top++] = link;
  }
  Uint size() const { return top; }
  Redblacknode **last() const { return links[top - 1]; }
  void pop() { top--; }

 private:
  Redblacknode **local[32];
  Redblacknode ***links = local;
  Uint allocated = 32;
  Uint top = 0;
};

// Restores the black counts after a black node was unlinked at *xlink (its replacement, maybe
// nullptr, sits there now); the stack holds the links followed from the root to its parent.
void repairafterdelete(Pathstack &path, Redblacknode **xlink) {
  while (path.size() > 0 && !isred(*xlink)) {
    Redblacknode **plink = path.last();
    Redblacknode *parent = *plink;
    const bool xleft = (xlink == &parent->left);
    Redblacknode *sibling = xleft ? parent->right : parent->left;
    if (sibling->red) {
      // Rotate the red sibling up over the parent; the new sibling is black.
      sibling->red = 0;
      parent->red = 1;
      if (xleft) {
        parent->right = sibling->left;
        sibling->left = parent;
      } else {
        parent->left = sibling->right;
        sibling->right = parent;
      }
      *plink = sibling;
      path.push(xleft ? &sibling->left : &sibling->right);
      plink = path.last();
      sibling = xleft ? parent->right : parent->left;
    }
    Redblacknode *nearchild = xleft ? sibling->left : sibling->right;
    Redblacknode *farchild = xleft ? sibling->right : sibling->left;
    if (!isred(nearchild) && !isred(farchild)) {
      sibling->red = 1;
      xlink = plink;
      path.pop();
      continue;
    }
    if (isred(farchild)) {
      if (xleft) {
        parent->right = sibling->left;
        sibling->left = parent;
      } else {
        parent->left = sibling->right;
        sibling->right = parent;
      }
      *plink = sibling;
      sibling->red = parent->red;
      parent->red = 0;
      farchild->red = 0;
    } else {
      if (xleft) {
        sibling->left = nearchild->right;
        nearchild->right = sibling;
        parent->right = nearchild->left;
        nearchild->left = parent;
      } else {
        sibling->right = nearchild->left;
        nearchild->left = sibling;
        parent->left = nearchild->right;
        nearchild->right = parent;
      }
      *plink = nearchild;
      nearchild->red = parent->red;
      parent->red = 0;
    }
    return;
  }
  if (*xlink != nullptr) {
    (*xlink)->red = 0;
  }
}

// Walks the subtree of node calling action at each node; backward visits the right subtree
// before the left one. 0, or -1 when an action returned nonzero (the walk stops there).
int walkinorder(const Redblacknode *node, Dictaction action, Uint depth, void *info,
                bool backward) {
  if (node->left == nullptr && node->right == nullptr) {
    return action(node->key, Redblackleaf, depth, info) != 0 ? -1 : 0;
  }
  if (action(node->key, Redblackpreorder, depth, info) != 0) {
    return -1;
  }
  const Redblacknode *first = backward ? node->right : node->left;
  const Redblacknode *second = backward ? node->left : node->right;
  if (first != nullptr && walkinorder(first, action, depth + 1, info, backward) != 0) {
    return -1;
  }
  if (action(node->key, Redblackpostorder, depth, info) != 0) {
    return -1;
  }
  if (second != nullptr && walkinorder(second, action, depth + 1, info, backward) != 0) {
    return -1;
  }
  return action(node->key, Redblackendorder, depth, info) != 0 ? -1 : 0;
}

// Result of one action for redblacktreewalkstop: 0 goes on, anything else is returned.
int stopresult(int result) { return (result < 0 || result == 1) ? result : 0; }

int walkstopping(const Redblacknode *node, Dictaction action, Uint depth, void *info) {
  int result;
  if (node->left == nullptr && node->right == nullptr) {
    return stopresult(action(node->key, Redblackleaf, depth, info));
  }
  if ((result = stopresult(action(node->key, Redblackpreorder, depth, info))) != 0) {
    return result;
  }
  if (node->left != nullptr &&
      (result = walkstopping(node->left, action, depth + 1, info)) != 0) {
    return result;
  }
  if ((result = stopresult(action(node->key, Redblackpostorder, depth, info))) != 0) {
    return result;
  }
  if (node->right != nullptr &&
      (result = walkstopping(node->right, action, depth + 1, info)) != 0) {
    return result;
  }
  return stopresult(action(node->key, Redblackendorder, depth, info));
}

int walkinrange(const Redblacknode *node, Dictaction action, void *actioninfo, Dictkeytest lower,
                Dictkeytest upper, void *testinfo, Uint depth) {
  const bool lowerholds = lower(node->key, testinfo);
  const bool upperholds = upper(node->key, testinfo);
  const bool leaf = (node->left == nullptr && node->right == nullptr);
  if (lowerholds && node->left != nullptr &&
      walkinrange(node->left, action, actioninfo, lower, upper, testinfo, depth + 1) != 0) {
    return -1;
  }
  if (lowerholds && upperholds &&
      action(node->key, leaf ? Redblackleaf : Redblackpostorder, depth, actioninfo) != 0) {
    return -1;
  }
  if (upperholds && node->right != nullptr &&
      walkinrange(node->right, action, actioninfo, lower, upper, testinfo, depth + 1) != 0) {
    return -1;
  }
  return 0;
}

void destroynodes(bool freekeys, Dictfreekey freekey, void *freeinfo, Redblacknode *node) {
  if (node->left != nullptr) {
    destroynodes(freekeys, freekey, freeinfo, node->left);
  }
  if (node->right != nullptr) {
    destroynodes(freekeys, freekey, freeinfo, node->right);
  }
  if (freekeys) {
    if (freekey != nullptr) {
      freekey(node->key, freeinfo);
    } else {
      free(node->key);
    }
  }
  releasenode(node);
}

void showshape(const Redblacknode *node, Uint level) {
  printf("visit node %lu at level %lu\n", *static_cast<const Uint *>(node->key), level);
  if (node->left != nullptr) {
    printf("visit left branch\n");
    showshape(node->left, level + 1);
    printf("bracktrack\n");
  }
  if (node->right != nullptr) {
    printf("visit right branch\n");
    showshape(node->right, level + 1);
    printf("bracktrack\n");
  }
}

}  // namespace

void *redblacktreeinsert(void *key, bool *created, Redblacknode **rootp, Dictcomparefunction cmp,
                         void *info) {
  *created = false;
  if (rootp == nullptr) {
    return nullptr;
  }
  if (*rootp != nullptr) {
    (*rootp)->red = 0;
  }
  Redblacknode **nodep = rootp, **parentp = nullptr, **gparentp = nullptr;
  Redblacknode **nextp = rootp;
  int dir = 0, dirnode = 0, dirparent = 0;
  while (*nextp != nullptr) {
    Redblacknode *node = *nodep;
    dir = cmp(key, node->key, info);
    if (dir == 0) {
      return node->key;
    }
    splitnode(nodep, parentp, gparentp, dirnode, dirparent, false);
    nextp = dir < 0 ? &node->left : &node->right;
    if (*nextp == nullptr) {
      break;
    }
    gparentp = parentp;
    parentp = nodep;
    nodep = nextp;
    dirparent = dirnode;
    dirnode = dir;
  }
  *nextp = newnode(key);
  if (nextp != nodep) {
    splitnode(nextp, nodep, parentp, dir, dirnode, true);
  }
  (*rootp)->red = 0;
  *created = true;
  return key;
}

void *redblacktreefind(const void *key, Redblacknode *const *rootp, Dictcomparefunction cmp,
                       void *info) {
  if (rootp == nullptr) {
    return nullptr;
  }
  const Redblacknode *node = *rootp;
  while (node != nullptr) {
    int r = cmp(key, node->key, info);
    if (r == 0) {
      return node->key;
    }
    node = r < 0 ? node->left : node->right;
  }
  return nullptr;
}

int redblacktreedelete(const void *key, Redblacknode **rootp, Dictcomparefunction cmp,
                       void *info) {
  if (rootp == nullptr || *rootp == nullptr) {
    return -1;
  }
  Pathstack path;
  Redblacknode **linkp = rootp;
  for (;;) {
    Redblacknode *node = *linkp;
    if (node == nullptr) {
      return -1;
    }
    int r = cmp(key, node->key, info);
    if (r == 0) {
      break;
    }
    path.push(linkp);
    linkp = r < 0 ? &node->left : &node->right;
  }
  Redblacknode *found = *linkp;
  Redblacknode *unlinked;
  Redblacknode **unlinkedlink;
  if (found->left != nullptr && found->right != nullptr) {
    // The in-order successor is unlinked; its key moves into the found node.
    path.push(linkp);
    unlinkedlink = &found->right;
    while ((*unlinkedlink)->left != nullptr) {
      path.push(unlinkedlink);
      unlinkedlink = &(*unlinkedlink)->left;
    }
    unlinked = *unlinkedlink;
    found->key = unlinked->key;
    *unlinkedlink = unlinked->right;
  } else {
    unlinked = found;
    unlinkedlink = linkp;
    *linkp = found->left != nullptr ? found->left : found->right;
  }
  if (!unlinked->red) {
    repairafterdelete(path, unlinkedlink);
  }
  releasenode(unlinked);
  return 0;
}

int redblacktreewalk(const Redblacknode *root, Dictaction action, void *info) {
  if (root == nullptr || action == nullptr) {
    return 0;
  }
  return walkinorder(root, action, 0, info, false);
}

int redblacktreewalkreverse(const Redblacknode *root, Dictaction action, void *info) {
  if (root == nullptr || action == nullptr) {
    return 0;
  }
  return walkinorder(root, action, 0, info, true);
}

int redblacktreewalkstop(const Redblacknode *root, Dictaction action, void *info) {
  if (root == nullptr || action == nullptr) {
    return 0;
  }
  return walkstopping(root, action, 0, info);
}

int redblacktreewalkrange(const Redblacknode *root, Dictaction action, void *actioninfo,
                          Dictkeytest lower, Dictkeytest upper, void *testinfo) {
  if (root == nullptr || action == nullptr) {
    return 0;
  }
  return walkinrange(root, action, actioninfo, lower, upper, testinfo, 0);
}

void *redblacktreeminimum(const Redblacknode *root) {
  if (root == nullptr) {
    return nullptr;
  }
  while (root->left != nullptr) {
    root = root->left;
  }
  return root->key;
}

void *redblacktreemaximum(const Redblacknode *root) {
  if (root == nullptr) {
    return nullptr;
  }
  while (root->right != nullptr) {
    root = root->right;
  }
  return root->key;
}

void *redblacktreerootkey(const Redblacknode *root) {
  return root == nullptr ? nullptr : root->key;
}

// The greatest key of the tree below key (strict) or not above it (!strict), found on one walk
// from the root; NULL when there is none.
static void *greatestkeybelow(const void *key, const Redblacknode *root, Dictcomparefunction cmp,
                              void *info, bool strict) {
  const Redblacknode *wentright = nullptr;  // last node from which the walk went right
  while (root != nullptr) {
    int r = cmp(key, root->key, info);
    if (r == 0) {
      if (!strict) {
        return root->key;
      }
      if (root->left != nullptr) {
        return redblacktreemaximum(root->left);
      }
      return wentright == nullptr ? nullptr : wentright->key;
    }
    if (r < 0) {
      if (root->left == nullptr) {
        return wentright == nullptr ? nullptr : wentright->key;
      }
      root = root->left;
    } else {
      if (root->right == nullptr) {
        return root->key;
      }
      wentright = root;
      root = root->right;
    }
  }
  return nullptr;
}

// The smallest key of the tree above key (strict) or not below it (!strict), found on one walk
// from the root; NULL when there is none.
static void *smallestkeyabove(const void *key, const Redblacknode *root, Dictcomparefunction cmp,
                              void *info, bool strict) {
  const Redblacknode *wentleft = nullptr;  // last node from which the walk went left
  while (root != nullptr) {
    int r = cmp(key, root->key, info);
    if (r == 0) {
      if (!strict) {
        return root->key;
      }
      if (root->right != nullptr) {
        return redblacktreeminimum(root->right);
      }
      return wentleft == nullptr ? nullptr : wentleft->key;
    }
    if (r < 0) {
      if (root->left == nullptr) {
        return root->key;
      }
      wentleft = root;
      root = root->left;
    } else {
      if (root->right == nullptr) {
        return wentleft == nullptr ? nullptr : wentleft->key;
      }
      root = root->right;
    }
  }
  return nullptr;
}

void *redblacktreepreviousequal(const void *key, const Redblacknode *root,
                                Dictcomparefunction cmp, void *info) {
  return greatestkeybelow(key, root, cmp, info, false);
}

void *redblacktreeprevious(const void *key, const Redblacknode *root, Dictcomparefunction cmp,
                           void *info) {
  return greatestkeybelow(key, root, cmp, info, true);
}

void *redblacktreenext(const void *key, const Redblacknode *root, Dictcomparefunction cmp,
                       void *info) {
  return smallestkeyabove(key, root, cmp, info, true);
}

void *redblacktreenextequal(const void *key, const Redblacknode *root, Dictcomparefunction cmp,
                            void *info) {
  return smallestkeyabove(key, root, cmp, info, false);
}

void redblacktreedestroy(bool freekeys, Dictfreekey freekey, void *freeinfo, Redblacknode *root) {
  if (root != nullptr) {
    destroynodes(freekeys, freekey, freeinfo, root);
  }
}

Uint getredblacktreespacepeak(void) { return nodebytespeak; }

Uint getredblacktreespacecurrent(void) { return nodebytescurrent; }

void redblacktreeshowshape(const Redblacknode *root) {
  if (root != nullptr) {
    showshape(root, 0);
  }
}
