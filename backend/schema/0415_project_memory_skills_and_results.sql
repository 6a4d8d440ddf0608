-- Project memory: a confirmed procedure becomes a project skill that agents
-- can be given, and the results of the last 90 days that the memory panel
-- shows next to the lessons.

-- The skill a procedure became; the skill's own content is managed apart
-- from the lesson from then on.
alter table public.project_lessons add column skill_id uuid references public.skills (id) on delete set null;

-- A skill's slug from a title: lower-case letters, digits, "_" and "-".
create function private.skill_slug(p_title text) returns text
language sql immutable set search_path = ''
as $$
  select left(coalesce(nullif(btrim(regexp_replace(lower(p_title), '[^a-z0-9_-]+', '-', 'g'), '-_'), ''), 'procedura'), 80)
$$;

-- Makes a lesson a confirmed procedure, while it has the revision the caller
-- read, and that procedure a skill of its project. Only a project manager
-- who may also change the project's tasks does so, and once per lesson.
drop function public.promote_project_procedure(uuid, integer);
create function public.promote_project_procedure(p_id uuid, p_revision integer) returns uuid
language plpgsql volatile security definer set search_path = ''
as $$
declare
  lesson public.project_lessons;
  skill uuid;
begin
  perform private.require_approved_user();
  select * into lesson from public.project_lessons where id = p_id for update;
  if not found or not private.can_read_project(lesson.project_id) then
    raise exception 'Lezione non trovata.' using errcode = 'PJ017';
  end if;
  perform private.require_project(lesson.project_id, 'write');
  if not private.can_manage_project(lesson.project_id) then
    raise exception 'Solo il proprietario del progetto può creare una skill di progetto.' using errcode = '42501';
  end if;
  if lesson.revision <> p_revision then
    raise exception 'La lezione è stata modificata da un altro membro. Ricarica le lezioni.' using errcode = 'PJ023';
  end if;
  if lesson.skill_id is not null then
    raise exception 'La procedura è già una skill di progetto.' using errcode = 'PJ024';
  end if;
  insert into public.skills (account_id, project_id, slug, name, description, body, origin)
  values (lesson.account_id, lesson.project_id,
          private.skill_slug(lesson.title) || '-' || left(replace(lesson.id::text, '-', ''), 8),
          left(btrim(lesson.title), 200), left(coalesce(lesson.situation, ''), 2000), left(lesson.content, 200000),
          'account')
  returning id into skill;
  update public.project_lessons set kind = 'procedure', status = 'confirmed', skill_id = skill where id = lesson.id;
  return skill;
end
$$;
revoke execute on function public.promote_project_procedure(uuid, integer) from public, anon;
grant execute on function public.promote_project_procedure(uuid, integer) to authenticated;

-- The project's results of the last 90 days: each task review (passed at
-- the first attempt or not), the tasks taken back out of a done column,
-- the criteria that failed in more than one review, and the agent runs by
-- week, agent, provider, model, difficulty and whether lessons were given.
drop function public.project_learning_metrics(uuid);
create function public.project_learning_metrics(p_project_id uuid) returns jsonb
language plpgsql volatile security definer set search_path = ''
as $$
declare
  project public.projects := private.require_project(p_project_id);
  since timestamptz := now() - interval '90 days';
begin
  return jsonb_build_object(
    'reviews', (select coalesce(jsonb_agg(jsonb_build_object(
                  'first_pass', r.status = 'passed' and r.review_attempts <= 1,
                  'attempts', greatest(r.review_attempts, 1)) order by r.updated_at), '[]')
                from public.office_task_reviews r
                where r.project_id = project.id and r.status in ('passed', 'failed') and r.updated_at >= since),
    'reopened', (select count(*)
                 from public.task_activity_events e
                 join public.account_columns c on c.account_id = project.account_id
                   and c.key = e.before_data ->> 'status' and c.agent_role = 'done'
                 where e.project_id = project.id and e.event_type = 'status_changed' and e.created_at >= since
                   and e.after_data ->> 'status' is distinct from e.before_data ->> 'status'),
    'issues', (select coalesce(jsonb_agg(criterion order by criterion), '[]')
               from (select coalesce(c ->> 'criterion', c ->> 'title', c ->> 'name') as criterion
                     from public.office_task_reviews r,
                          jsonb_array_elements(case when jsonb_typeof(r.report -> 'checks') = 'array'
                                                    then r.report -> 'checks' else '[]' end) c
                     where r.project_id = project.id and r.updated_at >= since
                       and jsonb_typeof(c) = 'object' and c ->> 'status' = 'failed'
                     group by 1 having count(*) > 1) failed
               where criterion is not null),
    'runs', (select coalesce(jsonb_agg(cohort order by cohort ->> 'week' desc, cohort ->> 'provider', cohort ->> 'model'), '[]')
             from (select jsonb_build_object(
                            'week', to_char(date_trunc('week', started_at), 'YYYY-MM-DD'),
                            'agent_id', agent_id, 'provider', provider, 'model', model, 'difficulty', difficulty,
                            'memory_used', memory_used,
                            'runs', count(*),
                            'completed', count(*) filter (where status = 'completed'),
                            'failed', count(*) filter (where status = 'failed'),
                            'with_lessons', count(*) filter (where lesson_count > 0),
                            'duration_seconds', round(avg(extract(epoch from finished_at - started_at))
                                                      filter (where finished_at is not null)),
                            'tokens', sum(tokens),
                            'usage_samples', count(tokens)) as cohort
                   from (select *, lesson_count > 0 as memory_used,
                                case when jsonb_typeof(usage -> 'total_tokens') = 'number'
                                     then (usage ->> 'total_tokens')::numeric end as tokens
                         from public.project_learning_runs,
                              lateral (select case when jsonb_typeof(lessons) = 'array'
                                                   then jsonb_array_length(lessons) else 0 end as lesson_count) given
                         where project_id = project.id and started_at >= since) runs
                   group by date_trunc('week', started_at), agent_id, provider, model, difficulty, memory_used) cohorts));
end
$$;
revoke execute on function public.project_learning_metrics(uuid) from public, anon;
grant execute on function public.project_learning_metrics(uuid) to authenticated;
