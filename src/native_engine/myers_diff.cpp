// Myers' O((N+M)D) difference algorithm in its linear-space form ("An O(ND)
// Difference Algorithm and Its Variations", E. W. Myers, Algorithmica 1986,
// section 4b). The edit graph has `a` along x and `b` along y; a step right
// deletes a[x], a step down inserts b[y], and a diagonal step is a match (a
// "snake" is a run of those). Searching from both corners at once, d steps
// each, finds a snake that lies on some shortest path: the "middle snake".
// The problem then splits at that snake into two halves, each with about half
// the edits, solved the same way. Every call first strips the common prefix
// and suffix, which also ends the recursion: a problem with one edit left has
// one empty side after stripping. Memory is two arrays of furthest-reaching
// points, one per direction, indexed by diagonal k = x - y and clipped to the
// diagonals that exist in the current box. The forward search steps down
// (insert) unless a step right (delete) reaches further, the backward search
// mirrors that, and of several overlapping diagonals the lowest k wins; these
// choices fix which of equally short scripts comes out.

#include "myers_diff.hpp"

#include <algorithm>
#include <atomic>
#include <climits>
#include <memory>
#include <system_error>
#include <thread>

namespace kelvorin::engine {
namespace {

// Neighbouring diagonals reach points far apart in the sequences, so every
// snake begins with a cache miss. Where a diagonal a few ahead will start is
// already known from the previous step; asking for those lines early lets the
// misses overlap. Touches nothing but the cache, so results are unchanged.
constexpr int kAhead = 64;

inline void prefetch_forward(const std::uint32_t* a, int n, const std::uint32_t* b, int m, int x,
                             int k) {
  const int y = x - k;
  if (x >= 0 && x < n && y >= 0 && y < m) {
    __builtin_prefetch(a + x);
    __builtin_prefetch(b + y);
  }
}

inline void prefetch_backward(const std::uint32_t* a, int n, const std::uint32_t* b, int m, int x,
                              int k) {
  const int y = x - k;
  if (x > 0 && x <= n && y > 0 && y <= m) {
    __builtin_prefetch(a + x - 1);
    __builtin_prefetch(b + y - 1);
  }
}

struct Snake {
  int x0, y0;  // first point of the middle snake
  int x1, y1;  // its last point
};

// One middle-snake search in a box of n x m, in coordinates of the box.
struct Search {
  const std::uint32_t* a;
  const std::uint32_t* b;
  int n, m, delta;
  bool odd;
  int* fv;         // fv[k]: furthest x on diagonal k going forward
  int* bv;         // bv[k]: smallest x on diagonal k going backward
  int kmin, kmax;  // diagonals inside the box
  int fmin, fmax;  // diagonals the forward search has reached
  int bmin, bmax;  // and the backward one
};

// The next forward step. With an odd delta the two searches can first meet
// here, on a diagonal the backward search covered in [check_min, check_max].
bool forward_step(Search& s, int check_min, int check_max, Snake* out) {
  const std::uint32_t* a = s.a;
  const std::uint32_t* b = s.b;
  const int n = s.n, m = s.m;
  int* fv = s.fv;
  // Widen the band by one diagonal on each side where the box allows it,
  // otherwise narrow it to keep the parity of the step.
  if (s.fmin > s.kmin) {
    fv[--s.fmin - 1] = -1;
  } else {
    ++s.fmin;
  }
  if (s.fmax < s.kmax) {
    fv[++s.fmax + 1] = -1;
  } else {
    --s.fmax;
  }
  const int fmax = s.fmax;
  for (int k = s.fmin; k <= fmax; k += 2) {
    if (k + kAhead <= fmax) {
      const int ahead = k + kAhead;
      prefetch_forward(a, n, b, m, std::max(fv[ahead - 1] + 1, fv[ahead + 1]), ahead);
    }
    const int from_left = fv[k - 1];   // step right from diagonal k - 1
    const int from_above = fv[k + 1];  // step down from diagonal k + 1
    int x = from_left >= from_above ? from_left + 1 : from_above;
    int y = x - k;
    const int x0 = x, y0 = y;
    while (x < n && y < m && a[x] == b[y]) ++x, ++y;
    fv[k] = x;
    if (s.odd && k >= check_min && k <= check_max && s.bv[k] <= x) {
      *out = {x0, y0, x, y};
      return true;
    }
  }
  return false;
}

// Where diagonal k's backward point starts before its snake.
inline int backward_start(const int* bv, int k) {
  const int from_below = bv[k - 1];  // step up from diagonal k - 1
  const int from_right = bv[k + 1];  // step left from diagonal k + 1
  return from_below < from_right ? from_below : from_right - 1;
}

// The next backward step, the mirror image from the bottom-right corner.
// With an even delta the searches can first meet here; `check` looks for
// that as it goes.
bool backward_step(Search& s, bool check, Snake* out) {
  const std::uint32_t* a = s.a;
  const std::uint32_t* b = s.b;
  const int n = s.n, m = s.m;
  int* bv = s.bv;
  if (s.bmin > s.kmin) {
    bv[--s.bmin - 1] = INT_MAX;
  } else {
    ++s.bmin;
  }
  if (s.bmax < s.kmax) {
    bv[++s.bmax + 1] = INT_MAX;
  } else {
    --s.bmax;
  }
  const int bmax = s.bmax;
  for (int k = s.bmin; k <= bmax; k += 2) {
    if (k + kAhead <= bmax) {
      const int ahead = k + kAhead;
      prefetch_backward(a, n, b, m, std::min(bv[ahead - 1], bv[ahead + 1] - 1), ahead);
    }
    int x = backward_start(bv, k);
    int y = x - k;
    const int x1 = x, y1 = y;
    while (x > 0 && y > 0 && a[x - 1] == b[y - 1]) --x, --y;
    bv[k] = x;
    if (check && k >= s.fmin && k <= s.fmax && s.fv[k] >= x) {
      *out = {x, y, x1, y1};
      return true;
    }
  }
  return false;
}

// The meeting `check` would have found during a backward step that ran
// alongside the forward one: the same first diagonal, the same snake.
bool backward_overlap(const Search& s, Snake* out) {
  for (int k = s.bmin; k <= s.bmax; k += 2) {
    if (k >= s.fmin && k <= s.fmax && s.fv[k] >= s.bv[k]) {
      const int x1 = backward_start(s.bv, k);
      *out = {s.bv[k], s.bv[k] - k, x1, x1 - k};
      return true;
    }
  }
  return false;
}

inline void cpu_relax() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

// A second thread for the backward half of each step of a wide search. Within
// one step the two halves write different diagonals (of opposite parity), and
// the only check that needs both is made after both are done, so running them
// side by side changes nothing but the time taken.
class BackwardHelper {
 public:
  BackwardHelper() = default;
  BackwardHelper(const BackwardHelper&) = delete;
  BackwardHelper& operator=(const BackwardHelper&) = delete;
  ~BackwardHelper() {
    if (!thread_.joinable()) return;
    stop_.store(true, std::memory_order_release);
    posted_.fetch_add(1, std::memory_order_release);
    posted_.notify_one();
    thread_.join();
  }

  // False when no second thread can be had; the caller then works alone.
  bool available() {
    if (thread_.joinable()) return true;
    if (failed_ || std::thread::hardware_concurrency() < 2) return false;
    try {
      thread_ = std::thread([this] { work(); });
    } catch (const std::system_error&) {
      failed_ = true;
    }
    return thread_.joinable();
  }

  void start(Search* search) {
    search_ = search;
    posted_.fetch_add(1, std::memory_order_release);
    posted_.notify_one();
  }

  void wait() {
    const unsigned target = posted_.load(std::memory_order_relaxed);
    for (unsigned spins = 0; done_.load(std::memory_order_acquire) != target; ++spins) {
      if (spins < 4096) {
        cpu_relax();
      } else {
        std::this_thread::yield();
      }
    }
  }

 private:
  void work() {
    unsigned seen = 0;
    for (;;) {
      unsigned now;
      // Steps follow each other closely, so spin a little before sleeping.
      for (unsigned spins = 0; (now = posted_.load(std::memory_order_acquire)) == seen; ++spins) {
        if (spins < 4096) {
          cpu_relax();
        } else {
          posted_.wait(seen, std::memory_order_acquire);
        }
      }
      if (stop_.load(std::memory_order_acquire)) return;
      seen = now;
      backward_step(*search_, false, nullptr);
      done_.store(now, std::memory_order_release);
    }
  }

  std::thread thread_;
  bool failed_ = false;
  Search* search_ = nullptr;
  std::atomic<unsigned> posted_{0};
  std::atomic<unsigned> done_{0};
  std::atomic<bool> stop_{false};
};

class Myers {
 public:
  Myers(const std::uint32_t* a, int n, const std::uint32_t* b, int m, std::uint8_t* a_changed,
        std::uint8_t* b_changed, const CancelToken& cancel, int parallel_band)
      : a_(a),
        b_(b),
        a_changed_(a_changed),
        b_changed_(b_changed),
        cancel_(cancel),
        parallel_band_(parallel_band),
        // Diagonals run from -m - 1 to n + 1 (one sentinel each side). The
        // arrays are not initialised: only the diagonals a search reaches are
        // ever touched, so for few edits only a few pages become resident.
        offset_(m + 1),
        forward_(new int[static_cast<std::size_t>(n) + m + 3]),
        backward_(new int[static_cast<std::size_t>(n) + m + 3]) {}

  bool compare(int a_lo, int a_hi, int b_lo, int b_hi) {
    for (;;) {
      while (a_lo < a_hi && b_lo < b_hi && a_[a_lo] == b_[b_lo]) ++a_lo, ++b_lo;
      while (a_lo < a_hi && b_lo < b_hi && a_[a_hi - 1] == b_[b_hi - 1]) --a_hi, --b_hi;
      if (a_lo == a_hi) {
        for (int j = b_lo; j < b_hi; ++j) b_changed_[j] = 1;
        return true;
      }
      if (b_lo == b_hi) {
        for (int i = a_lo; i < a_hi; ++i) a_changed_[i] = 1;
        return true;
      }
      Snake s;
      if (!middle_snake(a_lo, a_hi, b_lo, b_hi, &s)) return false;
      // The smaller half by recursion, the other by looping, keeps the stack
      // shallow whatever the shape of the input.
      if ((s.x0 - a_lo) + (s.y0 - b_lo) <= (a_hi - s.x1) + (b_hi - s.y1)) {
        if (!compare(a_lo, s.x0, b_lo, s.y0)) return false;
        a_lo = s.x1, b_lo = s.y1;
      } else {
        if (!compare(s.x1, a_hi, s.y1, b_hi)) return false;
        a_hi = s.x0, b_hi = s.y0;
      }
    }
  }

 private:
  // Both boxes are non-empty and differ at both ends (the prefix and suffix
  // were stripped), so the search needs at least one step each way.
  bool middle_snake(int a_lo, int a_hi, int b_lo, int b_hi, Snake* out) {
    Search s;
    s.a = a_ + a_lo;
    s.b = b_ + b_lo;
    s.n = a_hi - a_lo;
    s.m = b_hi - b_lo;
    s.delta = s.n - s.m;
    s.odd = (s.delta & 1) != 0;
    s.fv = forward_.get() + offset_;
    s.bv = backward_.get() + offset_;
    s.kmin = -s.m;
    s.kmax = s.n;
    s.fmin = s.fmax = 0;
    s.bmin = s.bmax = s.delta;
    {
      int x = 0;
      while (x < s.n && x < s.m && s.a[x] == s.b[x]) ++x;
      s.fv[0] = x;
    }
    {
      int x = s.n, y = s.m;
      while (x > 0 && y > 0 && s.a[x - 1] == s.b[y - 1]) --x, --y;
      s.bv[s.delta] = x;
    }
    Snake found;
    for (;;) {
      if (cancel_.requested()) return false;
      const bool wide = s.fmax - s.fmin >= parallel_band_;
      if (wide && helper_.available()) {
        const int check_min = s.bmin, check_max = s.bmax;
        helper_.start(&s);
        const bool met = forward_step(s, check_min, check_max, &found);
        helper_.wait();
        if (met || (!s.odd && backward_overlap(s, &found))) break;
      } else {
        if (forward_step(s, s.bmin, s.bmax, &found)) break;
        if (backward_step(s, !s.odd, &found)) break;
      }
    }
    *out = {a_lo + found.x0, b_lo + found.y0, a_lo + found.x1, b_lo + found.y1};
    return true;
  }

  const std::uint32_t* a_;
  const std::uint32_t* b_;
  std::uint8_t* a_changed_;
  std::uint8_t* b_changed_;
  const CancelToken& cancel_;
  int parallel_band_;
  int offset_;
  std::unique_ptr<int[]> forward_;
  std::unique_ptr<int[]> backward_;
  BackwardHelper helper_;
};

}  // namespace

bool diff_sequences(const std::uint32_t* a, std::size_t n, const std::uint32_t* b, std::size_t m,
                    std::uint8_t* a_changed, std::uint8_t* b_changed, const CancelToken& cancel,
                    int parallel_band) {
  Myers myers(a, static_cast<int>(n), b, static_cast<int>(m), a_changed, b_changed, cancel,
              parallel_band);
  return myers.compare(0, static_cast<int>(n), 0, static_cast<int>(m));
}

}  // namespace kelvorin::engine
