import { Loader2 } from "lucide-react";
import { useEffect, useMemo, useRef, useState } from "react";
import { useTranslate } from "@/platform/i18n/locale";
import { Button, Dialog, DialogContent, DialogDescription, DialogHeader, DialogTitle } from "@/ui/kit";
import { mergeClassNames } from "@/ui/mergeClassNames";
import type { GitImagePair, GitImageSide, GitSnapshot } from "../api";
import { fileChangeKind, type FileChangeKind } from "../model/diffStat";
import { parseUnifiedDiff, type DiffCell, type DiffFile } from "../model/unifiedDiff";

export interface GitDiffDialogProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  snapshot: GitSnapshot | null;
  loading: boolean;
  onRefresh?: () => void;
  initialPath?: string | null;
}

const KIND_LOOK: Record<FileChangeKind, { letter: string; className: string; label: string }> = {
  added: { letter: "A", className: "text-emerald-600", label: "workspace.changeAdded" },
  deleted: { letter: "D", className: "text-red-600", label: "workspace.changeDeleted" },
  renamed: { letter: "R", className: "text-sky-600", label: "workspace.changeRenamed" },
  modified: { letter: "M", className: "text-amber-600", label: "workspace.changeModified" },
};

/** A file of the dialog: one the diff shows, or one the snapshot lists without a diff of its own. */
interface ListedFile {
  path: string;
  kind: FileChangeKind;
  parsed: DiffFile | null;
}

function listedFiles(snapshot: GitSnapshot | null): ListedFile[] {
  if (!snapshot) return [];
  const statusOf = new Map((snapshot.files ?? []).map((file) => [file.path, file.status]));
  const parsed = parseUnifiedDiff(snapshot.diff).map((file) => ({
    path: file.path,
    kind: fileChangeKind({ ...file, status: statusOf.get(file.path) }),
    parsed: file,
  }));
  const inDiff = new Set(parsed.map((file) => file.path));
  const rest = (snapshot.files ?? [])
    .filter((file) => !inDiff.has(file.path))
    .map((file) => ({ path: file.path, kind: fileChangeKind({ status: file.status }), parsed: null }));
  return [...parsed, ...rest];
}

/** Scrolling picks no file for this long after a click in the list. */
const CLICK_LOCK_MS = 250;

function DiffCellView({ cell }: { cell: DiffCell | null }) {
  const tone = !cell
    ? "bg-muted/60"
    : cell.kind === "del"
      ? "bg-red-500/10"
      : cell.kind === "add"
        ? "bg-emerald-500/10"
        : "";
  return (
    <td className={mergeClassNames("w-1/2 align-top font-mono text-xs", tone)}>
      {cell ? (
        <div className="flex">
          <span className="w-10 shrink-0 select-none pr-2 text-right text-muted-foreground">{cell.number}</span>
          <span className="whitespace-pre-wrap break-all">{cell.text}</span>
        </div>
      ) : null}
    </td>
  );
}

function ImageSide({ side }: { side: GitImageSide | undefined }) {
  const t = useTranslate();
  const [failed, setFailed] = useState(false);
  if (!side) return <p className="text-xs text-muted-foreground">{t("workspace.imageAbsent")}</p>;
  if (!side.src || failed) return <p className="text-xs text-muted-foreground">{t("workspace.imageUnavailable")}</p>;
  return <img src={side.src} alt="" className="max-h-64 max-w-full object-contain" onError={() => setFailed(true)} />;
}

function FileBody({ file, image }: { file: ListedFile; image: GitImagePair | undefined }) {
  const t = useTranslate();
  if (image) {
    return (
      <div className="grid grid-cols-2 gap-3 p-3">
        <ImageSide side={image.original} />
        <ImageSide side={image.modified} />
      </div>
    );
  }
  const note = (key: string) => <p className="p-3 text-xs text-muted-foreground">{t(key)}</p>;
  if (!file.parsed) return note("workspace.noHunk");
  if (file.parsed.isBinary) return note("workspace.binaryUnavailable");
  if (file.parsed.hunks.length === 0) return note("workspace.noHunkUntracked");
  return (
    <table className="w-full table-fixed border-collapse">
      {file.parsed.hunks.map((hunk, index) => (
        <tbody key={index}>
          <tr>
            <td colSpan={2} className="bg-muted px-2 py-1 font-mono text-xs text-muted-foreground">
              {hunk.header}
            </td>
          </tr>
          {hunk.rows.map((row, rowIndex) => (
            <tr key={rowIndex}>
              <DiffCellView cell={row.left} />
              <DiffCellView cell={row.right} />
            </tr>
          ))}
        </tbody>
      ))}
    </table>
  );
}

/** The side-by-side diff of a working tree or of a task branch against its base. */
export function GitDiffDialog({ open, onOpenChange, snapshot, loading, onRefresh, initialPath }: GitDiffDialogProps) {
  const t = useTranslate();
  const files = useMemo(() => listedFiles(snapshot), [snapshot]);
  const [selected, setSelected] = useState<string | null>(null);
  const [showImages, setShowImages] = useState(false);
  const scrollArea = useRef<HTMLDivElement | null>(null);
  const sections = useRef(new Map<string, HTMLElement>());
  const clickedAt = useRef(0);
  const scrolledOnce = useRef(false);

  const shown =
    selected && files.some((file) => file.path === selected)
      ? selected
      : initialPath && files.some((file) => file.path === initialPath)
        ? initialPath
        : (files[0]?.path ?? null);

  useEffect(() => {
    if (!open) {
      setSelected(null);
      setShowImages(false);
      scrolledOnce.current = false;
      return;
    }
    if (scrolledOnce.current || !shown) return;
    scrolledOnce.current = true;
    sections.current.get(shown)?.scrollIntoView?.({ block: "start" });
  }, [open, shown]);

  useEffect(() => {
    const root = scrollArea.current;
    if (!open || !root || typeof IntersectionObserver === "undefined") return;
    const observer = new IntersectionObserver(
      (entries) => {
        if (Date.now() - clickedAt.current < CLICK_LOCK_MS) return;
        const visible = entries.filter((entry) => entry.isIntersecting);
        const top = visible.sort((a, b) => a.boundingClientRect.top - b.boundingClientRect.top)[0];
        const path = top?.target.getAttribute("data-path");
        if (path) setSelected(path);
      },
      { root, rootMargin: "0px 0px -65% 0px", threshold: [0.05, 0.2, 0.5] },
    );
    for (const element of sections.current.values()) observer.observe(element);
    return () => observer.disconnect();
  }, [open, files]);

  const choose = (path: string) => {
    clickedAt.current = Date.now();
    setSelected(path);
    sections.current.get(path)?.scrollIntoView?.({ block: "start", behavior: "smooth" });
  };

  const base = snapshot?.base ?? null;
  const subtitle =
    (snapshot?.branch || t("workspace.noBranch")) +
    (base ? t("workspace.fromBase", { base }) : "") +
    t("workspace.filesSplit", { count: files.length });

  return (
    <Dialog open={open} onOpenChange={onOpenChange}>
      <DialogContent className="max-w-6xl">
        <DialogHeader>
          <DialogTitle>{t("workspace.gitDiffTitle")}</DialogTitle>
          <DialogDescription>{subtitle}</DialogDescription>
          <div className="flex gap-2">
            {snapshot?.images ? (
              <Button size="sm" variant="outline" onClick={() => setShowImages((value) => !value)}>
                {t(showImages ? "workspace.hideImages" : "workspace.showImages")}
              </Button>
            ) : null}
            {onRefresh ? (
              <Button size="sm" variant="outline" disabled={loading} onClick={onRefresh}>
                {t("workspace.refresh")}
              </Button>
            ) : null}
          </div>
        </DialogHeader>
        <div className="flex min-h-0 flex-1 gap-3 px-6 pb-6 pt-3">
          {loading && !snapshot ? (
            <Loader2 className="mx-auto size-5 animate-spin" aria-label={t("workspace.refresh")} />
          ) : snapshot?.error ? (
            <p className="text-sm text-red-600">{snapshot.error}</p>
          ) : files.length === 0 ? (
            <p className="text-sm text-muted-foreground">
              {base ? t("workspace.noChangesVs", { base }) : t("workspace.noChangesInRepo")}
            </p>
          ) : (
            <>
              <nav className="w-56 shrink-0 overflow-y-auto text-xs">
                {files.map((file) => (
                  <button
                    key={file.path}
                    type="button"
                    aria-current={file.path === shown || undefined}
                    ref={(element) => {
                      if (element && file.path === shown) element.scrollIntoView?.({ block: "nearest" });
                    }}
                    onClick={() => choose(file.path)}
                    className={mergeClassNames(
                      "flex w-full gap-2 rounded px-2 py-1 text-left",
                      file.path === shown ? "bg-accent" : "hover:bg-accent/60",
                    )}
                  >
                    <span className={KIND_LOOK[file.kind].className}>{KIND_LOOK[file.kind].letter}</span>
                    <span className="truncate">{file.path}</span>
                  </button>
                ))}
              </nav>
              <div ref={scrollArea} className="min-w-0 flex-1 overflow-y-auto">
                <div className="sticky top-0 z-20 grid grid-cols-2 bg-card text-xs font-medium">
                  <span>{t("workspace.original")}</span>
                  <span>{t("workspace.modifiedFile")}</span>
                </div>
                {files.map((file) => (
                  <section
                    key={file.path}
                    data-path={file.path}
                    ref={(element) => {
                      if (element) sections.current.set(file.path, element);
                      else sections.current.delete(file.path);
                    }}
                    className="border-b border-border"
                  >
                    <header className="sticky top-5 z-10 flex gap-2 bg-card px-2 py-1 text-xs">
                      <span className={KIND_LOOK[file.kind].className}>{KIND_LOOK[file.kind].letter}</span>
                      <span className="truncate font-mono">{file.path}</span>
                      <span className="text-muted-foreground">{t(KIND_LOOK[file.kind].label)}</span>
                    </header>
                    <FileBody file={file} image={showImages ? snapshot?.images?.[file.path] : undefined} />
                  </section>
                ))}
              </div>
            </>
          )}
        </div>
      </DialogContent>
    </Dialog>
  );
}
