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
//
// Lines of one side only are set aside before the search, and the search
// works within a budget; what happens past it is told in myers_diff.hpp.

#include "myers_diff.hpp"

#include <algorithm>
#include <atomic>
#include <climits>
#include <memory>
#include <system_error>
#include <thread>
#include <vector>

#include "sparse_lcs.hpp"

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

enum class Outcome { kFound, kCancelled, kOverBudget };

class Myers {
 public:
  Myers(const std::uint32_t* a, int n, const std::uint32_t* b, int m, std::uint32_t id_bound,
        std::uint8_t* a_changed, std::uint8_t* b_changed, const CancelToken& cancel,
        int parallel_band, const SearchBudget& budget)
      : a_(a),
        b_(b),
        n_(n),
        m_(m),
        id_bound_(id_bound),
        a_changed_(a_changed),
        b_changed_(b_changed),
        cancel_(cancel),
        parallel_band_(parallel_band),
        // Diagonals run from -m - 1 to n + 1 (one sentinel each side). The
        // arrays are not initialised: only the diagonals a search reaches are
        // ever touched, so for few edits only a few pages become resident.
        offset_(m + 1),
        forward_(new int[static_cast<std::size_t>(n) + m + 3]),
        backward_(new int[static_cast<std::size_t>(n) + m + 3]) {
    const std::uint64_t size = static_cast<std::uint64_t>(n) + static_cast<std::uint64_t>(m);
    // A fraction of a second of searching, more for larger inputs, before
    // the fallbacks take over; the pairs method costs about as much again.
    search_budget_ = budget.search_work != kScaledBudget ? budget.search_work
                                                         : (std::uint64_t{1} << 26) + 32 * size;
    pair_budget_ = budget.match_pairs != kScaledBudget ? budget.match_pairs
                                                       : (std::uint64_t{1} << 24) + 16 * size;
  }

  // `approximate` boxes have outgrown both budgets: their searches stop after
  // kBoundedSteps steps and split at the furthest point reached. `depth` is 1
  // inside a box that better_of_two() is solving.
  bool compare(int a_lo, int a_hi, int b_lo, int b_hi, bool approximate = false, int depth = 0) {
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
      if (over_budget_ && !approximate) {
        if (!sparse_) sparse_ = std::make_unique<SparseLcs>(a_, n_, b_, m_, id_bound_);
        const std::uint64_t pairs = sparse_->pairs(a_lo, a_hi, b_lo, b_hi, pair_budget_);
        if (pairs <= pair_budget_) {
          pair_budget_ -= pairs;
          return sparse_->solve(a_lo, a_hi, b_lo, b_hi, a_changed_, b_changed_, cancel_);
        }
        if (depth == 0) return better_of_two(a_lo, a_hi, b_lo, b_hi);
        approximate = true;
      }
      Snake s;
      const Outcome outcome = middle_snake(a_lo, a_hi, b_lo, b_hi, approximate, &s);
      if (outcome == Outcome::kCancelled) return false;
      if (outcome == Outcome::kOverBudget) {
        over_budget_ = true;
        continue;
      }
      // The smaller half by recursion, the other by looping, keeps the stack
      // shallow whatever the shape of the input.
      if ((s.x0 - a_lo) + (s.y0 - b_lo) <= (a_hi - s.x1) + (b_hi - s.y1)) {
        if (!compare(a_lo, s.x0, b_lo, s.y0, approximate, depth)) return false;
        a_lo = s.x1, b_lo = s.y1;
      } else {
        if (!compare(s.x1, a_hi, s.y1, b_hi, approximate, depth)) return false;
        a_hi = s.x0, b_hi = s.y0;
      }
    }
  }

 private:
  std::size_t changes_in(int a_lo, int a_hi, int b_lo, int b_hi) const {
    std::size_t count = 0;
    for (int i = a_lo; i < a_hi; ++i) count += a_changed_[i];
    for (int j = b_lo; j < b_hi; ++j) count += b_changed_[j];
    return count;
  }

  // A box past both budgets gets two scripts, both of bounded cost, and keeps
  // the shorter: one anchored at lines found once on each side (best where
  // blocks of distinct lines moved), one from searches cut short (best where
  // a few lines repeat everywhere). Inside either, boxes past the budgets
  // are only cut short, so this happens once per box of the first level.
  bool better_of_two(int a_lo, int a_hi, int b_lo, int b_hi) {
    const Outcome outcome = anchored(a_lo, a_hi, b_lo, b_hi, 1);
    if (outcome == Outcome::kCancelled) return false;
    if (outcome == Outcome::kOverBudget) return compare(a_lo, a_hi, b_lo, b_hi, true, 1);
    const std::size_t anchored_changes = changes_in(a_lo, a_hi, b_lo, b_hi);
    std::vector<std::uint8_t> kept(a_changed_ + a_lo, a_changed_ + a_hi);
    kept.insert(kept.end(), b_changed_ + b_lo, b_changed_ + b_hi);
    std::fill(a_changed_ + a_lo, a_changed_ + a_hi, 0);
    std::fill(b_changed_ + b_lo, b_changed_ + b_hi, 0);
    if (!compare(a_lo, a_hi, b_lo, b_hi, true, 1)) return false;
    if (changes_in(a_lo, a_hi, b_lo, b_hi) > anchored_changes) {
      std::copy(kept.begin(), kept.begin() + (a_hi - a_lo), a_changed_ + a_lo);
      std::copy(kept.begin() + (a_hi - a_lo), kept.end(), b_changed_ + b_lo);
    }
    return true;
  }

  // Cuts a box at the longest chain of lines that occur once on each side of
  // it, in the same order on both; the gaps between them are compared on
  // their own. kOverBudget: there is no such line.
  Outcome anchored(int a_lo, int a_hi, int b_lo, int b_hi, int depth) {
    if (seen_.empty()) {
      seen_.assign(id_bound_, 0);
      where_in_a_.resize(id_bound_);
    }
    // Per id: times in a (bits 0-1) and in b (bits 2-3), counted up to 2.
    for (int i = a_lo; i < a_hi; ++i) {
      std::uint8_t& v = seen_[a_[i]];
      if ((v & 3) < 2) ++v;
      where_in_a_[a_[i]] = static_cast<std::uint32_t>(i);
    }
    for (int j = b_lo; j < b_hi; ++j) {
      std::uint8_t& v = seen_[b_[j]];
      if ((v >> 2) < 2) v = static_cast<std::uint8_t>(v + 4);
    }
    std::vector<std::pair<int, int>> once;  // (i, j), ordered by j
    for (int j = b_lo; j < b_hi; ++j) {
      if (seen_[b_[j]] == (1 | 4)) once.emplace_back(static_cast<int>(where_in_a_[b_[j]]), j);
    }
    for (int i = a_lo; i < a_hi; ++i) seen_[a_[i]] = 0;
    for (int j = b_lo; j < b_hi; ++j) seen_[b_[j]] = 0;
    if (once.empty()) return Outcome::kOverBudget;
    std::sort(once.begin(), once.end());
    // The longest chain rising in j as well, by patience sorting.
    std::vector<int> tails, previous(once.size(), -1);
    for (int k = 0; k < static_cast<int>(once.size()); ++k) {
      auto at = std::lower_bound(tails.begin(), tails.end(), once[k].second,
                                 [&](int t, int j) { return once[t].second < j; });
      if (at != tails.begin()) previous[k] = *(at - 1);
      if (at == tails.end()) {
        tails.push_back(k);
      } else {
        *at = k;
      }
    }
    std::vector<std::pair<int, int>> chain;
    for (int k = tails.back(); k >= 0; k = previous[k]) chain.push_back(once[k]);
    std::vector<std::pair<int, int>>().swap(once);
    int i = a_lo, j = b_lo;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
      if (!compare(i, it->first, j, it->second, false, depth + 1)) return Outcome::kCancelled;
      i = it->first + 1, j = it->second + 1;
    }
    return compare(i, a_hi, j, b_hi, false, depth + 1) ? Outcome::kFound : Outcome::kCancelled;
  }

  // Of the points both searches reached, the one furthest from its own
  // corner, as an empty snake; false when each is a corner of the box.
  static bool furthest_point(const Search& s, Snake* out) {
    int best = 0;
    bool found = false;
    for (int k = s.fmin; k <= s.fmax; k += 2) {
      const int x = std::min(s.fv[k], s.n), y = x - k;
      if (y < 0 || y > s.m || x + y >= s.n + s.m) continue;
      if (x + y > best) best = x + y, *out = {x, y, x, y}, found = true;
    }
    for (int k = s.bmin; k <= s.bmax; k += 2) {
      const int x = std::max(s.bv[k], 0), y = x - k;
      if (y < 0 || y > s.m || x + y <= 0) continue;
      const int progress = s.n + s.m - (x + y);
      if (progress > best) best = progress, *out = {x, y, x, y}, found = true;
    }
    return found;
  }

  // Both boxes are non-empty and differ at both ends (the prefix and suffix
  // were stripped), so the search needs at least one step each way.
  Outcome middle_snake(int a_lo, int a_hi, int b_lo, int b_hi, bool approximate, Snake* out) {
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
    for (int d = 1;; ++d) {
      if (cancel_.requested()) return Outcome::kCancelled;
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
      if (approximate) {
        if (d >= kBoundedSteps && furthest_point(s, &found)) break;
      } else {
        work_ += static_cast<std::uint64_t>(s.fmax - s.fmin + s.bmax - s.bmin) / 2 + 2;
        if (work_ > search_budget_) return Outcome::kOverBudget;
      }
    }
    *out = {a_lo + found.x0, b_lo + found.y0, a_lo + found.x1, b_lo + found.y1};
    return Outcome::kFound;
  }

  const std::uint32_t* a_;
  const std::uint32_t* b_;
  int n_, m_;
  std::uint32_t id_bound_;
  std::uint8_t* a_changed_;
  std::uint8_t* b_changed_;
  const CancelToken& cancel_;
  int parallel_band_;
  int offset_;
  std::unique_ptr<int[]> forward_;
  std::unique_ptr<int[]> backward_;
  BackwardHelper helper_;
  std::uint64_t search_budget_ = 0, work_ = 0, pair_budget_ = 0;
  // Each bounded search costs about kBoundedSteps squared and moves the split at
  // least kBoundedSteps lines on, so all of them cost about the size x kBoundedSteps.
  static constexpr int kBoundedSteps = 256;
  bool over_budget_ = false;
  std::unique_ptr<SparseLcs> sparse_;
  std::vector<std::uint8_t> seen_;
  std::vector<std::uint32_t> where_in_a_;
};

}  // namespace

bool diff_sequences(const std::uint32_t* a, std::size_t n, const std::uint32_t* b, std::size_t m,
                    std::uint8_t* a_changed, std::uint8_t* b_changed, const CancelToken& cancel,
                    int parallel_band, const SearchBudget& budget) {
  std::uint32_t id_bound = 0;
  for (std::size_t i = 0; i < n; ++i) id_bound = std::max(id_bound, a[i] + 1);
  for (std::size_t j = 0; j < m; ++j) id_bound = std::max(id_bound, b[j] + 1);
  // Bit 1: the id occurs in a; bit 2: in b.
  std::vector<std::uint8_t> where(id_bound, 0);
  for (std::size_t i = 0; i < n; ++i) where[a[i]] |= 1;
  for (std::size_t j = 0; j < m; ++j) where[b[j]] |= 2;
  std::size_t shared_a = 0, shared_b = 0;
  for (std::size_t i = 0; i < n; ++i) shared_a += where[a[i]] == 3;
  for (std::size_t j = 0; j < m; ++j) shared_b += where[b[j]] == 3;
  if (shared_a == n && shared_b == m) {
    Myers myers(a, static_cast<int>(n), b, static_cast<int>(m), id_bound, a_changed, b_changed,
                cancel, parallel_band, budget);
    return myers.compare(0, static_cast<int>(n), 0, static_cast<int>(m));
  }
  // Search the shared elements only, then spread the marks back: an element
  // of one side only is always changed.
  std::vector<std::uint32_t> ra, rb;
  ra.reserve(shared_a);
  rb.reserve(shared_b);
  for (std::size_t i = 0; i < n; ++i) {
    if (where[a[i]] == 3) ra.push_back(a[i]);
  }
  for (std::size_t j = 0; j < m; ++j) {
    if (where[b[j]] == 3) rb.push_back(b[j]);
  }
  std::vector<std::uint8_t>().swap(where);
  std::vector<std::uint8_t> ra_changed(shared_a, 0), rb_changed(shared_b, 0);
  {
    Myers myers(ra.data(), static_cast<int>(shared_a), rb.data(), static_cast<int>(shared_b),
                id_bound, ra_changed.data(), rb_changed.data(), cancel, parallel_band, budget);
    if (!myers.compare(0, static_cast<int>(shared_a), 0, static_cast<int>(shared_b))) {
      return false;
    }
  }
  auto spread = [](const std::uint32_t* ids, std::size_t count,
                   const std::vector<std::uint32_t>& kept,
                   const std::vector<std::uint8_t>& kept_changed, std::uint8_t* changed) {
    std::size_t k = 0;
    for (std::size_t i = 0; i < count; ++i) {
      if (k < kept.size() && ids[i] == kept[k]) {
        changed[i] = kept_changed[k++];
      } else {
        changed[i] = 1;
      }
    }
  };
  spread(a, n, ra, ra_changed, a_changed);
  spread(b, m, rb, rb_changed, b_changed);
  return true;
}

}  // namespace kelvorin::engine
