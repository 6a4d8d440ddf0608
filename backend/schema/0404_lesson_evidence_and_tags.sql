-- A lesson written by hand or from a comment carries the evidence it rests
-- on and a few short tags, so that the agents' prompts can weigh it.

create function private.lesson_tags_valid(p_tags text[]) returns boolean
language sql immutable set search_path = ''
as $$
  select cardinality(p_tags) <= 12
     and not exists (select 1 from unnest(p_tags) t where t is null or length(btrim(t)) not between 1 and 50)
$$;

alter table public.project_lessons
  add column evidence text constraint project_lessons_evidence_check
    check (evidence is null or length(evidence) between 1 and 4000),
  add column tags text[] not null default '{}' constraint project_lessons_tags_check
    check (private.lesson_tags_valid(tags));

grant insert (evidence, tags) on public.project_lessons to authenticated;
grant update (evidence, tags) on public.project_lessons to authenticated;
