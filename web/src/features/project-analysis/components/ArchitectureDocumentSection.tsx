import { useMemo, useState } from "react";
import { useTranslate } from "@/platform/i18n/locale";
import { MarkdownText } from "@/ui/markdown/MarkdownText";
import { Button } from "@/ui/kit";
import { markdownBlocks, replaceBlock, type MarkdownBlock } from "../model/markdownBlocks";
import { BlockEditor } from "./AnalysisDocumentView";

/** A source's separate architecture document, block by block, each block editable into the whole document. */
export function ArchitectureDocumentSection({
  sourceId,
  text,
  canEdit,
  busy,
  onSave,
}: {
  sourceId: string;
  text: string;
  canEdit: boolean;
  busy: boolean;
  /** Saves the whole architecture document; true once saved. */
  onSave(markdown: string): Promise<boolean>;
}) {
  const t = useTranslate();
  const blocks = useMemo(() => markdownBlocks(text), [text]);
  const [editing, setEditing] = useState<MarkdownBlock | null>(null);
  const [problem, setProblem] = useState<string | null>(null);
  const save = async (block: MarkdownBlock, replacement: string) => {
    const next = replaceBlock(text, block, replacement);
    if (next === null) return setProblem(t("projectAnalysis.blockChanged"));
    setProblem(null);
    if (await onSave(next)) setEditing(null);
  };
  return (
    <section className="space-y-2" data-testid={`architecture-document-${sourceId}`}>
      <h3 className="font-semibold">{t("projectAnalysis.archSection")}</h3>
      {problem ? (
        <p role="alert" className="text-sm text-destructive">
          {problem}
        </p>
      ) : null}
      {blocks.map((block) => (
        <div key={`${block.id}-${block.start}`} className="group rounded-md p-2 hover:bg-muted/40">
          {editing?.start === block.start && editing.text === block.text ? (
            <BlockEditor
              block={block}
              busy={busy}
              onCancel={() => setEditing(null)}
              onSave={(replacement) => void save(block, replacement)}
            />
          ) : (
            <>
              <MarkdownText text={block.text} />
              {canEdit ? (
                <Button size="sm" variant="ghost" disabled={busy || editing !== null} onClick={() => setEditing(block)}>
                  {t("projectAnalysis.editBlock")}
                </Button>
              ) : null}
            </>
          )}
        </div>
      ))}
    </section>
  );
}
