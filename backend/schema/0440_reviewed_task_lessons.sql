-- What a tester's review proved becomes the project's knowledge: an applied
-- report ticks the criteria that passed and queues a learning review of the
-- task; the learning claim hands the report to the persona, and the lessons
-- saved from it (at most three) carry their tags, the lessons a procedure
-- combines, and the evidence of the check each rests on, taken from the
-- report itself rather than from the persona's words.

create or replace function public.office_complete_task_review(
  p_task_id uuid, p_token uuid, p_revision integer, p_report jsonb
) returns boolean
language plpgsql volatile security definer set search_path = ''
as $$
declare
  passed boolean;
  lease public.office_task_reviews;
begin
  perform private.require_approved_user();
  if jsonb_typeof(p_report) is distinct from 'object' or jsonb_typeof(p_report -> 'checks') is distinct from 'array' then
    raise exception using message = 'Report della verifica non valido.', errcode = 'AG009';
  end if;
  passed := jsonb_array_length(p_report -> 'checks') > 0
        and not exists (select 1 from jsonb_array_elements(p_report -> 'checks') c
                        where c ->> 'status' is distinct from 'passed');
  update public.office_task_reviews set
    phase = null, claim_token = null, claimed_at = null, error = null,
    status = case when revision = p_revision then (case when passed then 'passed' else 'failed' end) else 'pending' end,
    report = case when revision = p_revision then p_report else report end,
    review_attempts = review_attempts + case when revision = p_revision then 1 else 0 end
  where task_id = p_task_id and claim_token = p_token and phase = 'review'
  returning * into lease;
  if lease.task_id is null or lease.revision is distinct from p_revision then
    return false;
  end if;
  -- Only the criteria the tester saw pass are ticked; the others keep their state.
  update public.tasks t set review_checklist = (
    select jsonb_agg(case when exists (select 1 from jsonb_array_elements(p_report -> 'checks') c
                                       where c ->> 'id' = item ->> 'id' and c ->> 'status' = 'passed')
                          then jsonb_set(item, '{checked}', 'true') else item end
                     order by ord)
    from jsonb_array_elements(t.review_checklist) with ordinality as items(item, ord))
  where t.id = p_task_id and jsonb_typeof(t.review_checklist) = 'array' and jsonb_array_length(t.review_checklist) > 0;
  -- A check that passed or failed proved something worth learning from.
  if exists (select 1 from jsonb_array_elements(p_report -> 'checks') c where c ->> 'status' in ('passed', 'failed')) then
    insert into public.project_learning_reviews (account_id, project_id, user_id, task_id)
    values (lease.account_id, lease.project_id, auth.uid(), lease.task_id);
  end if;
  return true;
end
$$;

create or replace function public.claim_project_learning(p_account_id uuid) returns jsonb
language plpgsql volatile security definer set search_path = ''
as $$
declare
  review public.project_learning_reviews;
begin
  perform private.require_account_member(p_account_id);
  select * into review from public.project_learning_reviews r
  where r.account_id = p_account_id
    and (r.extraction_status = 'pending'
         or (r.extraction_status = 'running' and r.claimed_at < now() - private.lease_expiry()))
    and private.can_write_project(r.project_id)
  order by r.created_at, r.id
  limit 1
  for update skip locked;
  if not found then
    return null;
  end if;
  update public.project_learning_reviews set extraction_status = 'running', claim_token = gen_random_uuid(),
    claimed_at = now(), claimed_by = auth.uid(), extraction_error = null
  where id = review.id returning * into review;
  return jsonb_build_object('id', review.id, 'project_id', review.project_id, 'task_id', review.task_id,
                            'claim_token', review.claim_token, 'token', review.claim_token,
                            'report', (select o.report from public.office_task_reviews o where o.task_id = review.task_id),
                            'task', (select jsonb_build_object('name', t.name, 'description', t.description,
                                                               'review_notes', t.review_notes)
                                     from public.tasks t where t.id = review.task_id));
end
$$;

-- The evidence of the report's check a lesson names, when that check passed or failed.
create function private.lesson_check_evidence(p_task_id uuid, p_lesson jsonb) returns text
language sql stable security definer set search_path = ''
as $$
  select left(nullif(btrim(c ->> 'evidence'), ''), 4000)
  from public.office_task_reviews o, jsonb_array_elements(coalesce(o.report -> 'checks', '[]')) c
  where o.task_id = p_task_id and c ->> 'id' = p_lesson -> 'checkIds' ->> 0 and c ->> 'status' in ('passed', 'failed')
  limit 1
$$;

create function private.lesson_text_list(p_value jsonb) returns text[]
language sql immutable
as $$
  select coalesce(array(select btrim(e #>> '{}') from jsonb_array_elements(
    case when jsonb_typeof(p_value) = 'array' then p_value else '[]' end) e), '{}')
$$;

create or replace function public.save_project_learning(p_id uuid, p_token uuid, p_lessons jsonb) returns void
language plpgsql volatile security definer set search_path = ''
as $$
declare
  review public.project_learning_reviews;
begin
  perform private.require_approved_user();
  if jsonb_typeof(coalesce(p_lessons, '[]')) <> 'array' or jsonb_array_length(coalesce(p_lessons, '[]')) > 3
     or exists (
      select 1 from jsonb_array_elements(coalesce(p_lessons, '[]')) l
      where jsonb_typeof(l) <> 'object' or length(btrim(coalesce(l ->> 'title', ''))) not between 1 and 300
         or not private.lesson_tags_valid(private.lesson_text_list(l -> 'tags'))
         or exists (select 1 from unnest(private.lesson_text_list(l -> 'supportingLessonIds')) s
                    where s !~ '^[0-9a-fA-F-]{36}$')) then
    raise exception 'Dati non validi: p_lessons.' using errcode = 'PJ008';
  end if;
  update public.project_learning_reviews set extraction_status = 'completed', claim_token = null
  where id = p_id and claim_token = p_token and extraction_status = 'running' and claimed_by = auth.uid()
  returning * into review;
  if not found then
    raise exception 'La presa in carico non è più valida.' using errcode = 'PJ013';
  end if;
  insert into public.project_lessons (project_id, account_id, created_by, title, situation, content, kind, status,
                                      source_task_id, source_key, tags, supporting_lesson_ids, evidence)
  select review.project_id, review.account_id, auth.uid(), btrim(l ->> 'title'), l ->> 'situation',
         coalesce(l ->> 'content', ''), case when l ->> 'kind' = 'procedure' then 'procedure' else 'lesson' end,
         'proposed', review.task_id, l ->> 'source_key', private.lesson_text_list(l -> 'tags'),
         private.lesson_text_list(l -> 'supportingLessonIds')::uuid[],
         private.lesson_check_evidence(review.task_id, l)
  from jsonb_array_elements(coalesce(p_lessons, '[]')) l;
end
$$;

revoke execute on function private.lesson_check_evidence(uuid, jsonb), private.lesson_text_list(jsonb) from public;
