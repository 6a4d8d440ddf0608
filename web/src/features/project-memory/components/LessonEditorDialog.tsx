import { useState } from "react";
import { useTranslate } from "@/platform/i18n/locale";
import {
  Button,
  Dialog,
  DialogBody,
  DialogContent,
  DialogFooter,
  DialogHeader,
  DialogTitle,
  Input,
  Label,
  OptionSelect,
  Textarea,
} from "@/ui/kit";
import type { LessonFields } from "../api/memoryApi";
import type { Lesson } from "../model/memory";

/** Writes a new lesson or changes one: its title, situation, content and kind. */
export function LessonEditorDialog({
  lesson,
  busy,
  onSave,
  onClose,
}: {
  lesson: Lesson | null;
  busy: boolean;
  onSave(fields: LessonFields): void;
  onClose(): void;
}) {
  const t = useTranslate();
  const [fields, setFields] = useState<LessonFields>({
    title: lesson?.title ?? "",
    situation: lesson?.situation ?? "",
    content: lesson?.content ?? "",
    kind: lesson?.kind ?? "lesson",
  });
  const set = (change: Partial<LessonFields>) => setFields((current) => ({ ...current, ...change }));
  const trimmed = {
    ...fields,
    title: fields.title.trim(),
    situation: fields.situation.trim(),
    content: fields.content.trim(),
  };
  return (
    <Dialog open onOpenChange={(open) => !open && !busy && onClose()}>
      <DialogContent busy={busy} data-testid="lesson-editor">
        <DialogHeader>
          <DialogTitle>{t(lesson ? "projectMemory.editTitle" : "projectMemory.add")}</DialogTitle>
        </DialogHeader>
        <DialogBody className="flex flex-col gap-2">
          <Label htmlFor="lesson-title">{t("projectMemory.fieldTitle")}</Label>
          <Input
            id="lesson-title"
            value={fields.title}
            maxLength={300}
            onChange={(event) => set({ title: event.target.value })}
          />
          <Label htmlFor="lesson-situation">{t("projectMemory.fieldSituation")}</Label>
          <Textarea
            id="lesson-situation"
            value={fields.situation}
            onChange={(event) => set({ situation: event.target.value })}
          />
          <Label htmlFor="lesson-content">{t("projectMemory.fieldContent")}</Label>
          <Textarea
            id="lesson-content"
            value={fields.content}
            onChange={(event) => set({ content: event.target.value })}
          />
          <Label htmlFor="lesson-kind">{t("projectMemory.fieldKind")}</Label>
          <OptionSelect
            id="lesson-kind"
            value={fields.kind}
            onValueChange={(kind) => set({ kind: kind as LessonFields["kind"] })}
            options={[
              { value: "lesson", label: t("projectMemory.kindLesson") },
              { value: "procedure", label: t("projectMemory.kindProcedure") },
            ]}
          />
        </DialogBody>
        <DialogFooter>
          <Button type="button" variant="outline" disabled={busy} onClick={onClose}>
            {t("common.cancel")}
          </Button>
          <Button type="button" disabled={busy || !trimmed.title || !trimmed.content} onClick={() => onSave(trimmed)}>
            {t("common.save")}
          </Button>
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}
