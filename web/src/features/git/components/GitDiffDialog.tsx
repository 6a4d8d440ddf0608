import { Loader2 } from "lucide-react";
import { createContext, useCallback, useContext, useEffect, useMemo, useRef, useState } from "react";
import { useTranslate } from "@/platform/i18n/locale";
import { Button, Dialog, DialogContent, DialogDescription, DialogHeader, DialogTitle } from "@/ui/kit";
import { mergeClassNames } from "@/ui/mergeClassNames";
import type { GitImagePair, GitImageSide, GitSnapshot } from "../api";
import { fileChangeKind, type FileChangeKind } from "../model/diffStat";
import { parseUnifiedDiff, type DiffCell, type DiffFile, type DiffRow } from "../model/unifiedDiff";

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

/** A table line of a file's diff: a hunk's header or one of its rows. */
type DiffLine = { header: string } | { row: DiffRow };

interface DiffChunkLines {
  /** The place of the chunk's first line in the file. */
  start: number;
  /** Drawn in the first frame: among the first lines of the whole dialog. */
  eager: boolean;
  lines: DiffLine[];
}

/**
 * Lines are drawn a chunk at a time, once the chunk comes near the visible
 * part of the list: a long diff then opens as fast as a short one. The
 * dialog's first lines are drawn at once, so what opens on screen is there
 * in the first frame.
 */
const CHUNK_LINES = 120;
const EAGER_LINES = 240;
const LINE_HEIGHT_PX = 16;
const NEAR_MARGIN = "1200px 0px";

function diffLineCount(file: DiffFile | null): number {
  return file ? file.hunks.reduce((count, hunk) => count + 1 + hunk.rows.length, 0) : 0;
}

/** The chunks of a file whose first line is the dialog's line `offset`. */
function diffChunks(file: DiffFile, offset: number): DiffChunkLines[] {
  const lines: DiffLine[] = file.hunks.flatMap((hunk) => [
    { header: hunk.header },
    ...hunk.rows.map((row) => ({ row })),
  ]);
  const chunks: DiffChunkLines[] = [];
  for (let start = 0; start < lines.length; start += CHUNK_LINES) {
    chunks.push({ start, eager: offset + start < EAGER_LINES, lines: lines.slice(start, start + CHUNK_LINES) });
  }
  return chunks;
}

/** The scrolling list the chunks watch for coming into view. */
const ScrollRootContext = createContext<HTMLElement | null>(null);

/** True once the element has come near the scroll root (at once where nothing can watch). */
function useNearView(element: HTMLElement | null, eager: boolean): boolean {
  const root = useContext(ScrollRootContext);
  const [near, setNear] = useState(eager || typeof IntersectionObserver === "undefined");
  useEffect(() => {
    if (near || !element || !root) return;
    const observer = new IntersectionObserver(
      (entries) => {
        if (entries.some((entry) => entry.isIntersecting)) setNear(true);
      },
      { root, rootMargin: NEAR_MARGIN },
    );
    observer.observe(element);
    return () => observer.disconnect();
  }, [near, element, root]);
  return near;
}

function DiffChunk({ chunk }: { chunk: DiffChunkLines }) {
  const [element, setElement] = useState<HTMLTableSectionElement | null>(null);
  const near = useNearView(element, chunk.eager);
  if (!near) {
    return (
      <tbody ref={setElement}>
        <tr style={{ height: chunk.lines.length * LINE_HEIGHT_PX }}>
          <td colSpan={2} />
        </tr>
      </tbody>
    );
  }
  return (
    <tbody>
      {chunk.lines.map((line, index) =>
        "header" in line ? (
          <tr key={index}>
            <td colSpan={2} className="bg-muted px-2 py-1 font-mono text-xs text-muted-foreground">
              {line.header}
            </td>
          </tr>
        ) : (
          <tr key={index}>
            <DiffCellView cell={line.row.left} />
            <DiffCellView cell={line.row.right} />
          </tr>
        ),
      )}
    </tbody>
  );
}

function FileBody({ file, image, offset }: { file: ListedFile; image: GitImagePair | undefined; offset: number }) {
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
      {diffChunks(file.parsed, offset).map((chunk) => (
        <DiffChunk key={chunk.start} chunk={chunk} />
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
  const [scrollRoot, setScrollRoot] = useState<HTMLDivElement | null>(null);
  const attachScrollArea = useCallback((element: HTMLDivElement | null) => {
    scrollArea.current = element;
    setScrollRoot(element);
  }, []);
  const offsets = useMemo(() => {
    let lines = 0;
    return files.map((file) => {
      const offset = lines;
      lines += diffLineCount(file.parsed);
      return offset;
    });
  }, [files]);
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
              <div ref={attachScrollArea} className="min-w-0 flex-1 overflow-y-auto">
                <div className="sticky top-0 z-20 grid grid-cols-2 bg-card text-xs font-medium">
                  <span>{t("workspace.original")}</span>
                  <span>{t("workspace.modifiedFile")}</span>
                </div>
                <ScrollRootContext.Provider value={scrollRoot}>
                  {files.map((file, index) => (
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
                      <FileBody
                        file={file}
                        image={showImages ? snapshot?.images?.[file.path] : undefined}
                        offset={offsets[index]}
                      />
                    </section>
                  ))}
                </ScrollRootContext.Provider>
              </div>
            </>
          )}
        </div>
      </DialogContent>
    </Dialog>
  );
}
