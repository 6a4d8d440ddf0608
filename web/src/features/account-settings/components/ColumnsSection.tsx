import { ArrowDown, ArrowUp, Plus } from "lucide-react";
import { useEffect, useState, type FormEvent } from "react";
import { toast } from "@/features/toasts";
import {
  ACTION_TEXT_KEYS,
  AGENT_ROLES,
  ON_ENTER_ACTIONS,
  ROLE_TEXT_KEYS,
  agentRoleOf,
  onEnterActionOf,
  useAccountColumns,
  type AccountColumn,
  type ColumnDraft,
} from "@/features/tasks";
import { useTranslate } from "@/platform/i18n/locale";
import { askConfirmation } from "@/ui/confirm";
import { Button } from "@/ui/kit/Button";
import { Checkbox, Input, Label, Textarea } from "@/ui/kit/fields";
import { mergeClassNames } from "@/ui/mergeClassNames";
import { columnDraftOf, emptyColumnDraft, newColumnDraft } from "../model/editorDrafts";
import { ColorChoice } from "./ColorChoice";
import { EditorActions } from "./EditorActions";
import { SectionHeader } from "./SectionHeader";

const failureText = (failure: unknown, fallback: string) =>
  (failure instanceof Error && failure.message.trim()) || fallback;

type Draft = Required<ColumnDraft>;

/** The board columns every project of the account shares. */
export function ColumnsSection() {
  const t = useTranslate();
  const { columns, loading, createColumn, saveColumn, removeColumn, moveColumn } = useAccountColumns();
  const [selected, setSelected] = useState<string | null>(null);
  const [draft, setDraft] = useState<Draft>(emptyColumnDraft);
  const [edited, setEdited] = useState(false);
  const [saving, setSaving] = useState(false);
  const current = columns.find((column) => column.id === selected) ?? null;
  const creating = selected === "new";

  useEffect(() => {
    if (selected === null && columns.length > 0) {
      setSelected(columns[0].id);
      setDraft(columnDraftOf(columns[0]));
    } else if (current && !edited) setDraft(columnDraftOf(current));
  }, [columns, selected, current, edited]);

  const select = (column: AccountColumn | null) => {
    setSelected(column ? column.id : "new");
    setDraft(column ? columnDraftOf(column) : newColumnDraft(columns.length));
    setEdited(false);
  };
  const change = (patch: Partial<Draft>) => {
    setDraft((previous) => ({ ...previous, ...patch }));
    setEdited(true);
  };

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    setSaving(true);
    try {
      if (creating) {
        const created = await createColumn(draft);
        setSelected(created.id);
        toast.success(t("account.columnCreated"));
      } else if (current) {
        await saveColumn(current.id, draft);
        toast.success(t("account.columnUpdated"));
      }
      setEdited(false);
    } catch (failure) {
      toast.error(failureText(failure, t("account.saveFailed")));
    } finally {
      setSaving(false);
    }
  };

  const remove = async () => {
    if (!current) return;
    if (columns.length <= 1) return toast.error(t("account.minOneColumn"));
    if (!(await askConfirmation(t("account.deleteColumnConfirm", { name: current.title }), { destructive: true })))
      return;
    try {
      await removeColumn(current.id);
      setSelected(null);
      setEdited(false);
      toast.success(t("account.columnDeleted"));
    } catch (failure) {
      toast.error(failureText(failure, t("account.deleteFailed")));
    }
  };

  const move = (column: AccountColumn, delta: -1 | 1) =>
    void moveColumn(column.id, delta).catch((failure: unknown) =>
      toast.error(failureText(failure, t("account.saveFailed"))),
    );

  const actionHint = ACTION_TEXT_KEYS[onEnterActionOf(draft.onEnterAction)].hint ?? "account.columnActionHint";
  const roleHint = ROLE_TEXT_KEYS[agentRoleOf(draft.agentRole)].hint;

  return (
    <section className="flex flex-col gap-4">
      <SectionHeader
        title={t("account.columnsTitle")}
        body={t("account.columnsBody")}
        action={
          <Button variant="outline" onClick={() => select(null)}>
            <Plus aria-hidden /> {t("account.newColumn")}
          </Button>
        }
      />
      <div className="grid gap-4 lg:grid-cols-[16rem_1fr]">
        <ul aria-label={t("account.columnsTitle")} className="flex flex-col gap-1">
          {loading && columns.length === 0 ? <li className="text-sm">{t("account.loadingColumns")}</li> : null}
          {!loading && columns.length === 0 ? <li className="text-sm">{t("account.emptyColumns")}</li> : null}
          {columns.map((column, index) => (
            <li
              key={column.id}
              className={mergeClassNames(
                "flex items-center gap-1 rounded-lg px-2 py-1",
                column.id === selected && "bg-accent",
              )}
            >
              <button
                type="button"
                className="flex flex-1 items-center gap-2 text-left text-sm"
                onClick={() => select(column)}
              >
                <span
                  aria-hidden
                  className="size-3 rounded-full"
                  style={{ backgroundColor: column.color ?? undefined }}
                />
                {column.title}
              </button>
              <Button
                size="icon"
                variant="ghost"
                aria-label={t("account.moveUp", { name: column.title })}
                disabled={index === 0}
                onClick={() => move(column, -1)}
              >
                <ArrowUp aria-hidden />
              </Button>
              <Button
                size="icon"
                variant="ghost"
                aria-label={t("account.moveDown", { name: column.title })}
                disabled={index === columns.length - 1}
                onClick={() => move(column, 1)}
              >
                <ArrowDown aria-hidden />
              </Button>
            </li>
          ))}
        </ul>
        {creating || current ? (
          <form className="flex flex-col gap-3" onSubmit={(event) => void submit(event)}>
            <div className="flex flex-col gap-1">
              <Label htmlFor="column-title">{t("account.columnTitle")}</Label>
              <Input
                id="column-title"
                maxLength={40}
                value={draft.title}
                onChange={(event) => change({ title: event.target.value })}
              />
            </div>
            <div className="flex flex-col gap-1">
              <Label htmlFor="column-description">{t("account.columnDescription")}</Label>
              <Textarea
                id="column-description"
                value={draft.description ?? ""}
                onChange={(event) => change({ description: event.target.value })}
              />
            </div>
            <ColorChoice label={t("account.columnColor")} value={draft.color} onChange={(color) => change({ color })} />
            <div className="flex flex-col gap-1">
              <Label htmlFor="column-role">{t("account.agentRole")}</Label>
              <select
                id="column-role"
                className="h-9 rounded-md border bg-background px-2 text-sm"
                value={draft.agentRole}
                onChange={(event) => change({ agentRole: event.target.value })}
              >
                {AGENT_ROLES.map((role) => (
                  <option key={role} value={role}>
                    {t(ROLE_TEXT_KEYS[role].label)}
                  </option>
                ))}
              </select>
              <p className="text-xs text-muted-foreground">{roleHint ? t(roleHint) : t("account.agentRoleHint")}</p>
            </div>
            <div className="flex flex-col gap-1">
              <Label htmlFor="column-action">{t("account.columnAction")}</Label>
              <select
                id="column-action"
                className="h-9 rounded-md border bg-background px-2 text-sm"
                value={draft.onEnterAction}
                onChange={(event) => change({ onEnterAction: event.target.value })}
              >
                {ON_ENTER_ACTIONS.map((action) => (
                  <option key={action} value={action}>
                    {t(ACTION_TEXT_KEYS[action].label)}
                  </option>
                ))}
              </select>
              <p className="text-xs text-muted-foreground">{t(actionHint)}</p>
            </div>
            {draft.onEnterAction === "merge" ? (
              <>
                <div className="flex flex-col gap-1">
                  <Label htmlFor="column-merge-target">{t("account.mergeTargetBranch")}</Label>
                  <Input
                    id="column-merge-target"
                    maxLength={200}
                    placeholder={t("account.mergeTaskBase")}
                    value={draft.mergeTargetBranch ?? ""}
                    onChange={(event) => change({ mergeTargetBranch: event.target.value })}
                  />
                  <p className="text-xs text-muted-foreground">{t("account.mergeTargetHint")}</p>
                </div>
                <Label className="flex items-center gap-2">
                  <Checkbox
                    checked={draft.mergeDeleteSource}
                    onCheckedChange={(checked) => change({ mergeDeleteSource: checked === true })}
                  />
                  {t("account.mergeDeleteSource")}
                </Label>
              </>
            ) : null}
            <Label className="flex items-center gap-2">
              <Checkbox checked={draft.notify} onCheckedChange={(checked) => change({ notify: checked === true })} />
              {t("account.notifyColumn")}
            </Label>
            <p className="flex items-center gap-2 text-sm" aria-label={t("account.preview")}>
              <span aria-hidden className="size-3 rounded-full" style={{ backgroundColor: draft.color }} />
              {draft.title.trim() || t("account.newColumn")}
            </p>
            <EditorActions
              creating={creating}
              saving={saving}
              blank={draft.title.trim() === ""}
              onDelete={current ? () => void remove() : null}
            />
          </form>
        ) : null}
      </div>
    </section>
  );
}
