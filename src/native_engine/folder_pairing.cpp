#include "folder_pairing.hpp"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <optional>
#include <thread>

namespace kelvorin::engine {
namespace {

const char* kind_label(WalkKind kind) {
  switch (kind) {
    case WalkKind::kFile:
      return "ファイル";
    case WalkKind::kFolder:
      return "フォルダ";
    case WalkKind::kLink:
      return "リンク";
    case WalkKind::kSpecial:
      return "特殊ファイル";
    case WalkKind::kUnreadable:
      return "読み取れない項目";
    case WalkKind::kLinkLoop:
      return "循環するリンク";
  }
  return "";
}

bool is_skipped(WalkKind kind) {
  return kind == WalkKind::kSpecial || kind == WalkKind::kUnreadable || kind == WalkKind::kLinkLoop;
}

FolderSkipEntry skip_of(const WalkEntry& e, bool left) {
  FolderSkipEntry s{std::string(e.path), left, "", "", std::string(e.detail)};
  if (e.kind == WalkKind::kSpecial) {
    s.reason = "special";
    s.label = "特殊ファイル";
    s.detail.clear();
  } else if (e.kind == WalkKind::kLinkLoop) {
    s.reason = "link-loop";
    s.label = "リンクが循環しています";
    s.detail.clear();
  } else {
    s.reason = "unreadable";
    s.label = e.detail == std::strerror(EACCES) ? "読み取り権限がありません" : "読み込めません";
  }
  return s;
}

FolderSkipEntry read_failure(std::string_view path, bool left, const std::string& message) {
  FolderSkipEntry s{std::string(path), left, "unreadable", "", message};
  s.label = message == std::strerror(EACCES) ? "読み取り権限がありません" : "読み込めません";
  return s;
}

}  // namespace

std::string folder_row_note(const FolderRow& row) {
  switch (row.note) {
    case FolderNote::kNone:
      return "";
    case FolderNote::kKindsDiffer:
      return std::string("種類が異なります（左: ") + kind_label(row.left_kind) +
             " / 右: " + kind_label(row.right_kind) + "）";
    case FolderNote::kLinkTargetsDiffer:
      return "リンク先が異なります";
  }
  return "";
}

const char* folder_status_word(FolderStatus status) {
  switch (status) {
    case FolderStatus::kDifferent:
      return "different";
    case FolderStatus::kLeftOnly:
      return "left-only";
    case FolderStatus::kRightOnly:
      return "right-only";
    case FolderStatus::kSame:
      return "same";
  }
  return "same";
}

FolderResult pair_walks(WalkOutcome left, WalkOutcome right, const PairComparer& compare,
                        unsigned threads, const CancelToken& cancel, std::size_t limit,
                        const PairingProgress& progress) {
  FolderResult out;
  // The cut: the last entry a truncated walk listed; nothing after it takes part.
  std::optional<std::string> cut;
  if (left.truncated && !left.entries.empty()) cut = std::string(left.entries.back().path);
  if (right.truncated && !right.entries.empty() &&
      (!cut || path_less(right.entries.back().path, *cut))) {
    cut = std::string(right.entries.back().path);
  }
  std::uint64_t left_out = 0, right_out = 0;
  auto beyond = [&](const WalkEntry& e) { return cut && path_less(*cut, e.path); };

  std::vector<std::uint32_t> pending;  // rows of two files, decided below
  std::size_t i = 0, j = 0;
  auto& L = left.entries;
  auto& R = right.entries;
  // Most entries pair with one on the other side: about this many rows.
  out.rows.reserve(std::max(L.size(), R.size()));
  auto one_sided = [&](WalkEntry& e, bool is_left) {
    if (is_skipped(e.kind)) {
      out.skips.push_back(skip_of(e, is_left));
      return;
    }
    if (e.kind == WalkKind::kFolder) {
      (is_left ? out.left_folders : out.right_folders).emplace_back(e.path);
      if (!e.empty) return;  // its contents make their own rows
    }
    FolderRow row;
    row.path = e.path;
    row.status = is_left ? FolderStatus::kLeftOnly : FolderStatus::kRightOnly;
    (is_left ? row.has_left : row.has_right) = true;
    (is_left ? row.left_kind : row.right_kind) = e.kind;
    (is_left ? row.left_size : row.right_size) = e.size;
    out.rows.push_back(std::move(row));
  };
  while (i < L.size() || j < R.size()) {
    const bool take_left = j >= R.size() || (i < L.size() && path_less(L[i].path, R[j].path));
    const bool take_right = i >= L.size() || (j < R.size() && path_less(R[j].path, L[i].path));
    if (take_left) {
      if (beyond(L[i]))
        ++left_out;
      else
        one_sided(L[i], true);
      ++i;
      continue;
    }
    if (take_right) {
      if (beyond(R[j]))
        ++right_out;
      else
        one_sided(R[j], false);
      ++j;
      continue;
    }
    WalkEntry& a = L[i++];
    WalkEntry& b = R[j++];
    if (beyond(a)) {
      ++left_out;
      ++right_out;
      continue;
    }
    if (is_skipped(a.kind) && is_skipped(b.kind)) {
      out.skips.push_back(skip_of(a, true));
      out.skips.push_back(skip_of(b, false));
      continue;
    }
    if (is_skipped(a.kind) || is_skipped(b.kind)) {
      // The side that can be read is still one side of a pair: a row whose
      // kinds differ, never a file present on one side only.
      out.skips.push_back(is_skipped(a.kind) ? skip_of(a, true) : skip_of(b, false));
      const WalkEntry& readable = is_skipped(a.kind) ? b : a;
      if (readable.kind == WalkKind::kFolder)
        (is_skipped(a.kind) ? out.right_folders : out.left_folders).emplace_back(readable.path);
      FolderRow row;
      row.path = a.path;
      row.status = FolderStatus::kDifferent;
      row.has_left = row.has_right = true;
      row.left_kind = a.kind;
      row.right_kind = b.kind;
      row.left_size = a.size;
      row.right_size = b.size;
      row.note = FolderNote::kKindsDiffer;
      out.rows.push_back(std::move(row));
      continue;
    }
    if (a.kind == WalkKind::kFolder) out.left_folders.emplace_back(a.path);
    if (b.kind == WalkKind::kFolder) out.right_folders.emplace_back(b.path);
    if (a.kind == WalkKind::kFolder && b.kind == WalkKind::kFolder) {
      // Folders are rows of their own only when empty on both sides; otherwise
      // their contents speak for them.
      if (!(a.empty && b.empty)) continue;
    }
    FolderRow row;
    row.path = a.path;
    row.has_left = row.has_right = true;
    row.left_kind = a.kind;
    row.right_kind = b.kind;
    row.left_size = a.size;
    row.right_size = b.size;
    if (a.kind != b.kind) {
      row.status = FolderStatus::kDifferent;
      row.note = FolderNote::kKindsDiffer;
    } else if (a.kind == WalkKind::kFolder) {
      row.status = FolderStatus::kSame;
      row.verdict.same = row.verdict.bytes_equal = true;
    } else if (a.kind == WalkKind::kLink) {
      const bool same = a.detail == b.detail;
      row.status = same ? FolderStatus::kSame : FolderStatus::kDifferent;
      row.verdict.same = row.verdict.bytes_equal = same;
      if (!same) row.note = FolderNote::kLinkTargetsDiffer;
    } else {
      pending.push_back(static_cast<std::uint32_t>(out.rows.size()));
    }
    out.rows.push_back(std::move(row));
  }

  // The rows keep the walks' paths; the rest of the walks goes now.
  out.paths = {left.paths, right.paths};
  left = WalkOutcome();
  right = WalkOutcome();
  out.rows.shrink_to_fit();

  // Deciding the file pairs: workers take the next pair from a shared cursor.
  std::atomic<std::size_t> cursor{0}, done{0};
  const std::size_t total = pending.size();
  auto work = [&] {
    for (;;) {
      if (cancel.requested()) return;
      const std::size_t k = cursor.fetch_add(1);
      if (k >= total) return;
      FolderRow& row = out.rows[pending[k]];
      row.verdict = compare(std::string(row.path));
      const std::size_t n = done.fetch_add(1) + 1;
      if (progress.compared && (n % 256 == 0 || n == total)) progress.compared(n, total);
    }
  };
  if (progress.compared) progress.compared(0, total);
  const unsigned workers = std::max(1u, std::min<unsigned>(threads, total == 0 ? 1 : total));
  std::vector<std::thread> pool;
  for (unsigned t = 1; t < workers; ++t) pool.emplace_back(work);
  work();
  for (auto& t : pool) t.join();

  // Pairs a side of which could not be read are skipped on that side; the
  // rows are kept in place, without a second copy of them.
  std::size_t kept = 0;
  for (std::size_t k = 0; k < out.rows.size(); ++k) {
    FolderRow& row = out.rows[k];
    const bool pair = row.has_left && row.has_right && row.left_kind == WalkKind::kFile &&
                      row.right_kind == WalkKind::kFile;
    if (pair && row.verdict.unreadable()) {
      if (row.verdict.left_errno != 0)
        out.skips.push_back(read_failure(row.path, true, std::strerror(row.verdict.left_errno)));
      if (row.verdict.right_errno != 0)
        out.skips.push_back(read_failure(row.path, false, std::strerror(row.verdict.right_errno)));
      continue;
    }
    if (pair) row.status = row.verdict.same ? FolderStatus::kSame : FolderStatus::kDifferent;
    if (kept != k) out.rows[kept] = std::move(row);
    ++kept;
  }
  out.rows.resize(kept);
  // Paths are unique, so this order is total and an in-place sort keeps it.
  std::sort(out.rows.begin(), out.rows.end(), [](const FolderRow& a, const FolderRow& b) {
    if (a.status != b.status) return a.status < b.status;
    return path_less(a.path, b.path);
  });
  std::stable_sort(
      out.skips.begin(), out.skips.end(),
      [](const FolderSkipEntry& a, const FolderSkipEntry& b) { return path_less(a.path, b.path); });
  for (const auto& row : out.rows) {
    switch (row.status) {
      case FolderStatus::kDifferent:
        ++out.different;
        break;
      case FolderStatus::kSame:
        ++out.same;
        break;
      case FolderStatus::kLeftOnly:
        ++out.left_only;
        break;
      case FolderStatus::kRightOnly:
        ++out.right_only;
        break;
    }
  }
  if (cut) {
    out.notice = "項目数の上限（" + std::to_string(limit) + " 項目）に達したため、「" +
                 display_path(*cut) + "」より後の項目は比較していません（左 " +
                 std::to_string(left_out) + (left.truncated ? " 件以上" : " 件") + "・右 " +
                 std::to_string(right_out) + (right.truncated ? " 件以上" : " 件") + "）";
  }
  return out;
}

}  // namespace kelvorin::engine
