import { Plus } from "lucide-react";
import { useEffect, useState, type FormEvent } from "react";
import { toast } from "@/features/toasts";
import type { Tag, TagDraft } from "@/features/tasks";
import { useTranslate } from "@/platform/i18n/locale";
import { askConfirmation } from "@/ui/confirm";
import { Button } from "@/ui/kit/Button";
import { Input, Label } from "@/ui/kit/fields";
import { mergeClassNames } from "@/ui/mergeClassNames";
import { emptyTagDraft, NEW_TAG_COLOR, tagDraftOf } from "../model/editorDrafts";
import { useAccountTags } from "../model/useAccountTags";
import { ColorChoice } from "./ColorChoice";
import { EditorActions } from "./EditorActions";
import { SectionHeader } from "./SectionHeader";

const failureText = (failure: unknown, fallback: string) =>
  (failure instanceof Error && failure.message.trim()) || fallback;

/** The coloured labels the account's tasks can carry. */
export function TagsSection() {
  const t = useTranslate();
  const { tags, createTag, saveTag, removeTag } = useAccountTags();
  const [selected, setSelected] = useState<string | null>(null);
  const [draft, setDraft] = useState<TagDraft>(emptyTagDraft);
  const [saving, setSaving] = useState(false);
  const current = tags.find((tag) => tag.id === selected) ?? null;
  const creating = selected === "new";

  useEffect(() => {
    if (selected === null && tags.length > 0) {
      setSelected(tags[0].id);
      setDraft(tagDraftOf(tags[0]));
    }
  }, [tags, selected]);

  const select = (tag: Tag | null) => {
    setSelected(tag ? tag.id : "new");
    setDraft(tag ? tagDraftOf(tag) : { name: "", color: NEW_TAG_COLOR });
  };

  const run = async (work: () => Promise<void>, fallback: string) => {
    setSaving(true);
    try {
      await work();
    } catch (failure) {
      toast.error(failureText(failure, t(fallback)));
    } finally {
      setSaving(false);
    }
  };

  const submit = (event: FormEvent) => {
    event.preventDefault();
    void run(async () => {
      if (creating) {
        const tag = await createTag(draft);
        setSelected(tag.id);
        toast.success(t("account.tagCreated"));
      } else if (current) {
        await saveTag(current.id, draft);
        toast.success(t("account.tagUpdated"));
      }
    }, "account.saveFailed");
  };

  const remove = async () => {
    if (!current) return;
    if (!(await askConfirmation(t("account.deleteTagConfirm", { name: current.name }), { destructive: true }))) return;
    await run(async () => {
      await removeTag(current.id);
      setSelected(null);
      toast.success(t("account.tagDeleted"));
    }, "account.deleteFailed");
  };

  return (
    <section className="flex flex-col gap-4">
      <SectionHeader
        title={t("account.tagsTitle")}
        body={t("account.tagsBody")}
        action={
          <Button variant="outline" onClick={() => select(null)}>
            <Plus aria-hidden /> {t("account.newTag")}
          </Button>
        }
      />
      <div className="grid gap-4 lg:grid-cols-[16rem_1fr]">
        <ul aria-label={t("account.tagsTitle")} className="flex flex-col gap-1">
          {tags.map((tag) => (
            <li key={tag.id}>
              <button
                type="button"
                className={mergeClassNames(
                  "flex w-full items-center gap-2 rounded-lg px-2 py-1 text-left text-sm",
                  tag.id === selected && "bg-accent",
                )}
                onClick={() => select(tag)}
              >
                <span aria-hidden className="size-3 rounded-full" style={{ backgroundColor: tag.color }} />
                {tag.name}
              </button>
            </li>
          ))}
        </ul>
        {creating || current ? (
          <form className="flex flex-col gap-3" onSubmit={submit}>
            <div className="flex flex-col gap-1">
              <Label htmlFor="tag-name">{t("account.tagName")}</Label>
              <Input
                id="tag-name"
                maxLength={40}
                value={draft.name}
                onChange={(event) => setDraft({ ...draft, name: event.target.value })}
              />
            </div>
            <ColorChoice
              label={t("account.tagColor")}
              value={draft.color}
              onChange={(color) => setDraft({ ...draft, color })}
            />
            <span
              className="inline-flex w-fit rounded-full px-2 py-0.5 text-xs font-medium text-white"
              style={{ backgroundColor: draft.color }}
            >
              {draft.name.trim() || t("account.newTag")}
            </span>
            <EditorActions
              creating={creating}
              saving={saving}
              blank={draft.name.trim() === ""}
              onDelete={current ? () => void remove() : null}
            />
          </form>
        ) : null}
      </div>
    </section>
  );
}
