import { useLayoutEffect, useRef, useState, type ClipboardEvent, type KeyboardEvent } from "react";
import { X } from "lucide-react";
import { useTranslate } from "@/platform/i18n/locale";
import { mentionedUserIds } from "@/features/tasks";
import {
  insertMention,
  mentionChips,
  mentionSuggestions,
  typedMention,
  withoutMentionsOf,
  type Mentionable,
} from "../model/mentionSuggestions";

interface MentionTextareaProps {
  value: string;
  onChange(text: string): void;
  members: readonly Mentionable[];
  authorId: string | null;
  placeholder: string;
  label?: string;
  maxLength: number;
  rows?: number;
  /** Enter without Shift calls it; without it Enter starts a new line. */
  onSubmit?(): void;
  /** "mod-enter": only Ctrl or Cmd+Enter submits, a plain Enter starts a new line. */
  submitKey?: "enter" | "mod-enter";
  onCancel?(): void;
  disabled?: boolean;
  /** Files pasted into the box (a screenshot, say); without it a paste is only text. */
  onPasteFiles?(files: File[]): void;
}

/**
 * A text box with "@" suggestions among the members, chosen with the arrows
 * and Enter; the people mentioned show above it as chips, and taking a chip
 * away takes away every mention of that person.
 */
export function MentionTextarea(props: MentionTextareaProps) {
  const t = useTranslate();
  const { value, onChange, members, authorId, placeholder, label, maxLength, rows = 3 } = props;
  const { onSubmit, onCancel, disabled, submitKey = "enter", onPasteFiles } = props;
  const [caret, setCaret] = useState(0);
  const [highlight, setHighlight] = useState(0);
  const [closed, setClosed] = useState(false);
  const area = useRef<HTMLTextAreaElement>(null);
  const pendingCaret = useRef<number | null>(null);
  useLayoutEffect(() => {
    if (pendingCaret.current === null) return;
    area.current?.setSelectionRange(pendingCaret.current, pendingCaret.current);
    pendingCaret.current = null;
  }, [value]);
  const typed = closed ? null : typedMention(value, caret);
  const suggestions = typed ? mentionSuggestions(members, typed.query, authorId, mentionedUserIds(value)) : [];
  const chips = mentionChips(value, members, authorId);
  const onPaste = (event: ClipboardEvent) => {
    const files = Array.from(event.clipboardData.files);
    if (!onPasteFiles || files.length === 0) return;
    event.preventDefault();
    onPasteFiles(files);
  };

  const choose = (member: Mentionable) => {
    if (!typed) return;
    const next = insertMention(value, typed, member);
    onChange(next.text.slice(0, maxLength));
    setCaret(next.caret);
    pendingCaret.current = next.caret;
  };
  const onKeyDown = (event: KeyboardEvent) => {
    if (suggestions.length > 0) {
      const step = { ArrowDown: 1, ArrowUp: -1 }[event.key];
      if (step) {
        event.preventDefault();
        setHighlight((index) => (index + step + suggestions.length) % suggestions.length);
        return;
      }
      if (event.key === "Enter") {
        event.preventDefault();
        choose(suggestions[Math.min(highlight, suggestions.length - 1)]);
        return;
      }
      if (event.key === "Escape") {
        setClosed(true);
        return;
      }
    }
    const submits = submitKey === "enter" ? !event.shiftKey : event.ctrlKey || event.metaKey;
    if (event.key === "Enter" && submits && onSubmit) {
      event.preventDefault();
      onSubmit();
    } else if (event.key === "Escape" && onCancel) {
      event.preventDefault();
      onCancel();
    }
  };

  return (
    <div className="relative flex-1">
      {chips.length > 0 ? (
        <ul className="mb-1 flex flex-wrap gap-1" aria-label={t("tasks.mentionedPeople")}>
          {chips.map((chip) => (
            <li
              key={chip.userId}
              data-testid="mention-chip"
              className="flex items-center gap-1 rounded-full bg-secondary px-2 py-0.5 text-xs"
            >
              @{chip.label}
              {disabled ? null : (
                <button
                  type="button"
                  aria-label={t("tasks.removeMention", { name: chip.label })}
                  onClick={() => onChange(withoutMentionsOf(value, chip.userId))}
                >
                  <X className="size-3" />
                </button>
              )}
            </li>
          ))}
        </ul>
      ) : null}
      <textarea
        ref={area}
        aria-label={label}
        className="w-full rounded-md border p-2 text-sm"
        rows={rows}
        maxLength={maxLength}
        value={value}
        disabled={disabled}
        placeholder={placeholder}
        onChange={(event) => {
          onChange(event.target.value);
          setCaret(event.target.selectionStart);
          setClosed(false);
          setHighlight(0);
        }}
        onSelect={(event) => setCaret(event.currentTarget.selectionStart)}
        onKeyDown={onKeyDown}
        onPaste={onPaste}
      />
      {suggestions.length > 0 ? (
        <ul role="listbox" className="absolute z-10 rounded-md border bg-card text-sm shadow">
          {suggestions.map((member, index) => (
            <li
              key={member.userId}
              role="option"
              aria-selected={index === highlight}
              className={index === highlight ? "bg-accent px-2 py-1" : "px-2 py-1"}
              onMouseDown={(event) => {
                event.preventDefault();
                choose(member);
              }}
            >
              {member.label}
            </li>
          ))}
        </ul>
      ) : null}
    </div>
  );
}
