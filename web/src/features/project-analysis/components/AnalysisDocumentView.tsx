import { useEffect, useMemo, useRef, useState, type KeyboardEvent } from "react";
import { useTranslate } from "@/platform/i18n/locale";
import { translate } from "@/platform/i18n/translator";
import { MarkdownText } from "@/ui/markdown/MarkdownText";
import { Button, Textarea } from "@/ui/kit";
import { isDecisionOpen, type AnalysisDecision, type AnalysisDocument } from "../model/analysisDocument";
import { analysisOutline } from "../model/analysisOutline";
import { SELECTION_MAX, SELECTION_MIN, type AssistantIntent } from "../model/assistantPassages";
import { NO_PICKS, pickBlock, type BlockPicks } from "../model/blockPicks";
import { decisionReason, decisionTraces } from "../model/decisionTraces";
import { displayedText } from "../model/analysisWorkflow";
import { markdownBlocks, replaceBlock, type MarkdownBlock } from "../model/markdownBlocks";
import { requirementPlace } from "../model/requirementPlace";
import { decisionPlace } from "../model/decisionNavigation";
import { useFocusWhen } from "../model/useDecisionNavigation";
import { AnalysisOutline } from "./AnalysisOutline";

export interface AnalysisDocumentViewProps {
  analysis: AnalysisDocument;
  filename: string;
  revision: number | null;
  canEdit: boolean;
  busy: boolean;
  planPath: string;
  /** Adds blocks to what the assistant's next message is about, as a question or as an edit to propose. */
  onAskAbout?(sourceId: string, blockStarts: number[], intent: AssistantIntent): void;
  /** Puts text selected inside the source's blocks (starting at `blockStarts`) to the assistant. */
  onAskAboutText?(sourceId: string, text: string, blockStarts: number[]): void;
  /** A requirement to show: its source is chosen and its block takes the focus. */
  focusRequirement?: string | null;
  /**
   * A decision to show: its source is chosen; its trace takes the focus, else
   * its block unless it is open (its card then holds the focus).
   */
  focusDecision?: string | null;
  /** Saves the source's whole text with one block replaced; true once saved. */
  onSaveSource(sourceId: string, markdown: string): Promise<boolean>;
}

export function BlockEditor({
  block,
  busy,
  onCancel,
  onSave,
}: {
  block: MarkdownBlock;
  busy: boolean;
  onCancel(): void;
  onSave(text: string): void;
}) {
  const t = useTranslate();
  const [text, setText] = useState(block.text);
  const [problem, setProblem] = useState<string | null>(null);
  const onKeyDown = (event: KeyboardEvent) => {
    if (event.key === "Escape") onCancel();
  };
  return (
    <form
      aria-label={t("projectAnalysis.editBlockForm")}
      className="space-y-2"
      onKeyDown={onKeyDown}
      onSubmit={(event) => {
        event.preventDefault();
        if (!text.trim()) return setProblem(translate("analysisModel.markdownEmpty"));
        onSave(text);
      }}
    >
      <Textarea
        aria-label={t("projectAnalysis.editBlockForm")}
        rows={Math.min(16, Math.max(3, text.split("\n").length + 1))}
        value={text}
        disabled={busy}
        onChange={(event) => setText(event.target.value)}
      />
      {problem ? (
        <p role="alert" className="text-sm text-destructive">
          {problem}
        </p>
      ) : null}
      <div className="flex gap-2">
        <Button type="submit" size="sm" disabled={busy}>
          {t("projectAnalysis.saveBlock")}
        </Button>
        <Button type="button" size="sm" variant="outline" disabled={busy} onClick={onCancel}>
          {t("projectAnalysis.cancel")}
        </Button>
      </div>
    </form>
  );
}

/** A decision a passage settled: why it was asked, the question and the answer. */
function DecisionTrace({ decision, focused }: { decision: AnalysisDecision; focused: boolean }) {
  const t = useTranslate();
  const ref = useRef<HTMLDListElement>(null);
  useFocusWhen(ref, focused);
  return (
    <dl
      ref={ref}
      tabIndex={-1}
      className={`mt-2 grid grid-cols-[auto_1fr] gap-x-3 rounded-md border-l-2 pl-3 text-xs focus:outline focus:outline-2 focus:outline-primary ${
        focused ? "border-primary" : ""
      }`}
      data-testid={`decision-trace-${decision.decision_id}`}
      aria-current={focused || undefined}
    >
      <dt className="font-medium">{t("projectAnalysis.traceWhy")}</dt>
      <dd>{decisionReason(decision)}</dd>
      <dt className="font-medium">{t("projectAnalysis.traceQuestion")}</dt>
      <dd>{decision.question}</dd>
      <dt className="font-medium">{t("projectAnalysis.traceAnswer")}</dt>
      <dd>{decision.response}</dd>
    </dl>
  );
}

interface TextSelection {
  basis: string;
  text: string;
  blockStarts: number[];
  top: number;
  left: number;
}

/** The selection inside the section's blocks, placed below its end; null when there is none to ask about. */
function selectionIn(section: HTMLElement, basis: string, blocks: readonly MarkdownBlock[]): TextSelection | null {
  const selection = window.getSelection();
  if (!selection || selection.isCollapsed || !selection.rangeCount) return null;
  const range = selection.getRangeAt(0);
  const blockOf = (node: Node) => {
    const element = node instanceof Element ? node : node.parentElement;
    if (!element || !section.contains(element) || element.closest("form")) return null;
    const start = element.closest<HTMLElement>("[data-block-start]")?.dataset.blockStart;
    return start === undefined ? null : Number(start);
  };
  const first = blockOf(range.startContainer);
  const last = blockOf(range.endContainer);
  if (first === null || last === null) return null;
  const text = selection.toString();
  const length = text.trim().length;
  if (length < SELECTION_MIN || length > SELECTION_MAX) return null;
  const box = range.getBoundingClientRect();
  const frame = section.getBoundingClientRect();
  return {
    basis,
    text,
    blockStarts: blocks.filter((block) => block.start >= first && block.start <= last).map((block) => block.start),
    top: box.bottom - frame.top + 4,
    left: Math.max(0, box.right - frame.left - 96),
  };
}

/** The analysis as the user reads it: per source its functional document (or the source), block by block. */
export function AnalysisDocumentView(props: AnalysisDocumentViewProps) {
  const t = useTranslate();
  const { analysis } = props;
  const [sourceId, setSourceId] = useState(analysis.sources[0].id);
  const [editing, setEditing] = useState<MarkdownBlock | null>(null);
  const [problem, setProblem] = useState<string | null>(null);
  const [outlineOpen, setOutlineOpen] = useState(false);
  const [picked, setPicked] = useState<{ basis: string; picks: BlockPicks }>({ basis: "", picks: NO_PICKS });
  const sectionRef = useRef<HTMLElement>(null);
  const [selected, setSelected] = useState<TextSelection | null>(null);
  const chosen = analysis.sources.some((source) => source.id === sourceId) ? sourceId : analysis.sources[0].id;
  const text = displayedText(analysis, chosen);
  const blocks = useMemo(() => markdownBlocks(text), [text]);
  const traces = useMemo(() => decisionTraces(analysis, text, blocks), [analysis, text, blocks]);
  const outline = useMemo(() => analysisOutline(analysis, text, blocks), [analysis, text, blocks]);
  // Picks belong to one source at one revision; any change drops them.
  const basis = `${chosen}@${analysis.revision}`;
  const picks = picked.basis === basis ? picked.picks : NO_PICKS;
  const clearPicks = () => setPicked({ basis, picks: NO_PICKS });
  const pick = (start: number, range: boolean) => setPicked({ basis, picks: pickBlock(blocks, picks, start, range) });
  const hasPicks = picks.starts.length > 0;
  const textSelection = selected?.basis === basis ? selected : null;
  const noticeSelection = () => {
    if (!props.onAskAboutText || !sectionRef.current) return;
    setSelected(selectionIn(sectionRef.current, basis, blocks));
  };
  const askAboutSelection = (selection: TextSelection) => {
    props.onAskAboutText?.(chosen, selection.text, selection.blockStarts);
    setSelected(null);
    window.getSelection()?.removeAllRanges();
  };
  useEffect(() => {
    if (!hasPicks) return;
    const onKey = (event: globalThis.KeyboardEvent) => {
      if (event.key === "Escape") setPicked({ basis, picks: NO_PICKS });
    };
    document.addEventListener("keydown", onKey);
    return () => document.removeEventListener("keydown", onKey);
  }, [hasPicks, basis]);
  const askAboutPicks = (intent: AssistantIntent) => {
    props.onAskAbout?.(chosen, picks.starts, intent);
    clearPicks();
  };
  const scrollToBlock = (start: number) =>
    sectionRef.current
      ?.querySelector<HTMLElement>(`[data-block-start="${start}"]`)
      ?.scrollIntoView({ block: "start", behavior: "smooth" });
  const { focusDecision, focusRequirement } = props;
  const place = useMemo(() => {
    if (focusDecision) return decisionPlace(analysis, focusDecision);
    return focusRequirement ? requirementPlace(analysis, focusRequirement) : null;
  }, [analysis, focusDecision, focusRequirement]);
  const placeSource = place?.sourceId;
  useEffect(() => {
    if (placeSource) setSourceId(placeSource);
  }, [placeSource]);
  const decisionHeld = (() => {
    if (!focusDecision) return false;
    if ([...traces.values()].some((list) => list.some((d) => d.decision_id === focusDecision))) return true;
    return analysis.decisions.some((d) => d.decision_id === focusDecision && isDecisionOpen(d));
  })();
  const focusedBlock = place?.sourceId === chosen && !decisionHeld ? place.blockStart : null;
  useEffect(() => {
    if (focusedBlock === null) return;
    const element = document.querySelector<HTMLElement>(`[data-requirement-block="${focusedBlock}"]`);
    element?.scrollIntoView({ block: "center" });
    element?.focus();
  }, [focusedBlock, chosen]);

  const save = async (block: MarkdownBlock, replacement: string) => {
    const next = replaceBlock(text, block, replacement);
    if (next === null) return setProblem(t("projectAnalysis.blockChanged"));
    setProblem(null);
    if (await props.onSaveSource(chosen, next)) setEditing(null);
  };

  return (
    <section
      ref={sectionRef}
      className="relative space-y-3"
      data-testid="analysis-document"
      onMouseUp={noticeSelection}
      onKeyUp={noticeSelection}
    >
      {textSelection ? (
        <Button
          size="sm"
          className="absolute z-20 shadow-md"
          style={{ top: textSelection.top, left: textSelection.left }}
          data-testid="analysis-selection-ask"
          // Keeps the selection while the button is pressed.
          onMouseDown={(event) => event.preventDefault()}
          onClick={() => askAboutSelection(textSelection)}
        >
          {t("projectAnalysis.pickedAsk")}
        </Button>
      ) : null}
      <header className="flex flex-wrap items-center justify-between gap-2">
        <Button
          size="sm"
          variant={outlineOpen ? "default" : "outline"}
          aria-pressed={outlineOpen}
          onClick={() => setOutlineOpen((current) => !current)}
        >
          {t("projectAnalysis.outlineToggle")}
        </Button>
        <p className="text-sm text-muted-foreground">
          {props.revision === null
            ? props.filename
            : t("projectAnalysis.fileRevision", { filename: props.filename, revision: String(props.revision) })}
        </p>
        <a className="text-sm text-primary underline-offset-4 hover:underline" href={props.planPath}>
          {t("projectAnalysis.openPlan")}
        </a>
      </header>
      {analysis.sources.length > 1 ? (
        <div role="tablist" className="flex flex-wrap gap-2">
          {analysis.sources.map((source) => (
            <Button
              key={source.id}
              role="tab"
              aria-selected={source.id === chosen}
              size="sm"
              variant={source.id === chosen ? "default" : "outline"}
              onClick={() => {
                setSourceId(source.id);
                setEditing(null);
              }}
            >
              {source.filename}
            </Button>
          ))}
        </div>
      ) : null}
      {outlineOpen ? (
        <AnalysisOutline
          key={basis}
          headings={outline.headings}
          openTotal={outline.openTotal}
          currentBlock={picks.anchor ?? focusedBlock}
          onChoose={scrollToBlock}
          onClose={() => setOutlineOpen(false)}
        />
      ) : null}
      {hasPicks ? (
        <div
          role="toolbar"
          aria-label={t("projectAnalysis.pickedCount", { count: String(picks.starts.length) })}
          className="sticky top-0 z-10 flex flex-wrap items-center gap-2 rounded-md border bg-background p-2"
          data-testid="analysis-picks"
        >
          <span className="text-sm font-medium">
            {t("projectAnalysis.pickedCount", { count: String(picks.starts.length) })}
          </span>
          {props.onAskAbout ? (
            <Button size="sm" onClick={() => askAboutPicks("ask")}>
              {t("projectAnalysis.pickedAsk")}
            </Button>
          ) : null}
          {props.onAskAbout && props.canEdit ? (
            <Button size="sm" variant="outline" onClick={() => askAboutPicks("edit")}>
              {t("projectAnalysis.pickedEdit")}
            </Button>
          ) : null}
          <Button size="sm" variant="ghost" onClick={clearPicks}>
            {t("projectAnalysis.pickedClear")}
          </Button>
        </div>
      ) : null}
      {problem ? (
        <p role="alert" className="text-sm text-destructive">
          {problem}
        </p>
      ) : null}
      {blocks.map((block) => (
        <div
          key={`${chosen}-${block.id}-${block.start}`}
          className={`group rounded-md p-2 hover:bg-muted/40 focus:outline focus:outline-2 focus:outline-primary ${
            picks.starts.includes(block.start) ? "bg-primary/10 ring-1 ring-primary" : ""
          }`}
          data-block-start={block.start}
          data-picked={picks.starts.includes(block.start) || undefined}
          {...(focusedBlock === block.start
            ? {
                "data-requirement-block": block.start,
                "data-requirement": focusDecision ? undefined : focusRequirement,
                tabIndex: -1,
              }
            : {})}
        >
          {editing?.start === block.start && editing.text === block.text ? (
            <BlockEditor
              block={block}
              busy={props.busy}
              onCancel={() => setEditing(null)}
              onSave={(replacement) => void save(block, replacement)}
            />
          ) : (
            <>
              <MarkdownText text={block.text} />
              {(traces.get(block.start) ?? []).map((decision) => (
                <DecisionTrace
                  key={decision.decision_id}
                  decision={decision}
                  focused={decision.decision_id === focusDecision}
                />
              ))}
              {props.canEdit ? (
                <Button
                  size="sm"
                  variant="ghost"
                  className="select-none"
                  disabled={props.busy || editing !== null}
                  onClick={() => setEditing(block)}
                >
                  {t("projectAnalysis.editBlock")}
                </Button>
              ) : null}
              <Button
                size="sm"
                variant="ghost"
                className="select-none"
                aria-pressed={picks.starts.includes(block.start)}
                onClick={(event) => pick(block.start, event.shiftKey)}
              >
                {t("projectAnalysis.pickBlock")}
              </Button>
              {props.onAskAbout ? (
                <Button
                  size="sm"
                  variant="ghost"
                  className="select-none"
                  onClick={() => props.onAskAbout?.(chosen, [block.start], "ask")}
                >
                  {t("projectAnalysis.askAboutBlock")}
                </Button>
              ) : null}
            </>
          )}
        </div>
      ))}
    </section>
  );
}
