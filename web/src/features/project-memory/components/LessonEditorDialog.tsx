import { useRef, useState, type ReactNode } from "react";
import { OfficeRpcError } from "@/platform/backend";
import { useTranslate } from "@/platform/i18n/locale";
import {
  Button,
  Dialog,
  DialogBody,
  DialogContent,
  DialogDescription,
  DialogFooter,
  DialogHeader,
  DialogTitle,
  Input,
  Textarea,
} from "@/ui/kit";
import { saveProjectLesson } from "../api/memoryApi";
import { tagsOf, type LessonDraft, type LessonKind, type LessonSource } from "../model/lessonDraft";

const UNIQUE_VIOLATION = "23505";

function errorText(error: unknown, t: (key: string) => string): string {
  if (error instanceof OfficeRpcError && error.code === UNIQUE_VIOLATION) return t("learning.duplicate");
  return error instanceof Error && error.message ? error.message : t("learning.error");
}

function Field({ id, label, children }: { id: string; label: string; children: ReactNode }) {
  return (
    <div className="flex flex-col gap-1">
      <label htmlFor={id} className="text-sm font-medium">
        {label} *
      </label>
      {children}
    </div>
  );
}

/**
 * Writes one entry of the project memory: a new proposal (from a task's
 * comment when `source` names one) or an edit of `current`.
 */
export function LessonEditorDialog({
  projectId,
  initial,
  current,
  source,
  onClose,
  onSaved,
}: {
  projectId: string;
  initial: LessonDraft;
  current: { id: string; revision: number } | null;
  source: LessonSource | null;
  onClose(): void;
  onSaved(id: string): void;
}) {
  const t = useTranslate();
  const [draft, setDraft] = useState(initial);
  const [tagsText, setTagsText] = useState(initial.tags.join(", "));
  const [error, setError] = useState<string | null>(null);
  const [saving, setSaving] = useState(false);
  const savingRef = useRef(false);
  const change = (fields: Partial<LessonDraft>) => {
    setDraft((old) => ({ ...old, ...fields }));
    setError(null);
  };
  const save = async () => {
    if (savingRef.current) return;
    savingRef.current = true;
    setSaving(true);
    try {
      onSaved(await saveProjectLesson(projectId, { ...draft, tags: tagsOf(tagsText) }, source, current));
    } catch (failure) {
      setError(errorText(failure, t));
    } finally {
      savingRef.current = false;
      setSaving(false);
    }
  };
  const texts = [
    ["title", "learning.fieldTitle", 160, false],
    ["situation", "learning.fieldSituation", 1000, false],
    ["content", "learning.fieldContent", 4000, true],
    ["evidence", "learning.fieldEvidence", 4000, false],
  ] as const;
  return (
    <Dialog open onOpenChange={(open) => !open && !saving && onClose()}>
      <DialogContent busy={saving} hideCloseButton={saving} data-testid="lesson-editor">
        <DialogHeader>
          <DialogTitle>{t(current ? "learning.edit" : "learning.remember")}</DialogTitle>
          <DialogDescription>{t("learning.confirmHint")}</DialogDescription>
        </DialogHeader>
        <DialogBody className="flex flex-col gap-3">
          {texts.map(([field, label, max, tall]) => {
            const id = `lesson-${field}`;
            const props = {
              id,
              value: draft[field],
              maxLength: max,
              onChange: (event: { target: { value: string } }) => change({ [field]: event.target.value }),
            };
            return (
              <Field key={field} id={id} label={t(label)}>
                {field === "title" ? <Input {...props} /> : <Textarea rows={tall ? 8 : 3} {...props} />}
              </Field>
            );
          })}
          <Field id="lesson-tags" label={t("learning.fieldTags")}>
            <Input
              id="lesson-tags"
              value={tagsText}
              onChange={(event) => {
                setTagsText(event.target.value);
                setError(null);
              }}
            />
          </Field>
          <fieldset className="flex gap-4 text-sm">
            <legend className="sr-only">{t("learning.fieldKind")}</legend>
            {(["lesson", "procedure"] as LessonKind[]).map((kind) => (
              <label key={kind} className="flex items-center gap-2">
                <input
                  type="radio"
                  name="lesson-kind"
                  value={kind}
                  checked={draft.kind === kind}
                  onChange={() => change({ kind })}
                />
                {t(`learning.kind_${kind}`)}
              </label>
            ))}
          </fieldset>
          {error ? (
            <p role="alert" className="whitespace-pre-line text-sm text-destructive">
              {error}
            </p>
          ) : null}
        </DialogBody>
        <DialogFooter>
          <Button type="button" variant="outline" disabled={saving} onClick={onClose}>
            {t("common.cancel")}
          </Button>
          <Button type="button" disabled={saving} onClick={() => void save()}>
            {t("common.save")}
          </Button>
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}

/** The draft an edit of a stored lesson starts from. */
export function draftOfLesson(lesson: {
  title: string;
  situation: string | null;
  content: string;
  evidence: string | null;
  tags: string[];
  kind: LessonKind;
}): LessonDraft {
  return {
    title: lesson.title,
    situation: lesson.situation ?? "",
    content: lesson.content,
    evidence: lesson.evidence ?? "",
    tags: lesson.tags,
    kind: lesson.kind,
  };
}
