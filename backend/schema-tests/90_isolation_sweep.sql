-- The isolation sweep: every table and view the REST interface serves, every
-- procedure authenticated may call, every private channel topic and every
-- storage bucket, probed by a member of another account against a populated
-- account, and by the anonymous role. It enumerates the catalogue, so a new
-- table, procedure, topic or bucket is swept as soon as it exists; a table
-- the generic fixture cannot fill is reported and fails too, so that nothing
-- stays unswept unnoticed.
begin;
select * from no_plan();
\ir helpers/isolation_sweep.sql

-- The outsider exists first: what it sees now is its own.
select tests.new_user('bob');
select tests.new_account('Beta', 'bob');
select sweep.record_before('bob');

-- The victim account, made through its procedures where they exist, then
-- one row in every table still empty of it.
select tests.new_user('alice'), tests.new_user('ann');
select tests.new_account('Alfa', 'alice', 'ann');
select tests.act_as('alice');
select create_project('Alfa sweep-secret', 'sweep-secret', tests.account('Alfa'));
select count(create_task_atomic(tests.account('Alfa'), (select id from projects limit 1), null,
                                jsonb_build_object('name', 'sweep-secret task ' || n))) from generate_series(1, 2) n;
select tests.act_as_operator();
-- Columns whose checks the generic rows cannot guess.
insert into sweep.overrides values
  ('calendar_events', 'start_at', 'now()'), ('calendar_events', 'end_at', 'now() + interval ''1 hour'''),
  ('office_person_statuses', 'status', '''online'''),
  ('office_presentation_documents', 'space_id', 'null'), ('brainstorming_votes', 'agent_id', 'null');
select sweep.seed_remaining(array[tests.uid('alice'), tests.uid('ann')]);
select sweep.record_victim_ids(array[tests.uid('alice'), tests.uid('ann')]);
select sweep.seed_objects(tests.uid('alice'));
select sweep.record_victim_ids(array[tests.uid('alice'), tests.uid('ann')]);
select sweep.record_after();

select is(array(select rel || ': ' || error from sweep.seed_failures order by 1), '{}',
          'the fixture holds a row of the victim in every swept table');

-- Every swept thing, probed by bob.
create function pg_temp.sweep_all() returns table (tables int, procedures int, accepted int, topics int, buckets int)
language plpgsql as $$
begin
  delete from sweep.leaks;
  delete from sweep.counts;
  tables := sweep.check_tables('bob', array[]::text[]);
  select swept, accepted_for_member into procedures, accepted from sweep.check_procedures('bob', 'alice', array[]::text[]);
  select swept into topics from sweep.check_topics('bob', array['alice', 'ann']);
  select swept into buckets from sweep.check_buckets('bob', 'alice');
  -- the sign-in pages need nothing of the served schemas
  perform sweep.check_anonymous(array[]::text[]);
  return next;
end
$$;
select * from pg_temp.sweep_all() \gset

select is(array(select kind || ' ' || target || ': ' || detail from sweep.leaks order by 1), '{}',
          'no table, procedure, topic or bucket lets another account or the anonymous role in');
select diag(format('isolation sweep: %s tables, %s procedures (%s accept the owner''s call), %s topic patterns, %s buckets swept; %s leaks found',
  :'tables', :'procedures', :'accepted', :'topics', :'buckets', (select count(*) from sweep.leaks)));
select diag('not reachable for the victim''s members either: ' || string_agg(substr(what, 1), ', ' order by what))
from sweep.counts where what ~ 'not reached' having count(*) > 0;

-- The sweep itself: one fault of each kind planted, each found. A new table
-- or function is open to the anonymous role until its migration revokes
-- that, so those are found too.
create table public.sweep_planted_notes (
  id uuid primary key default gen_random_uuid(),
  account_id uuid not null references public.accounts (id),
  body text not null
);
-- new tables get row-level security on creation; the mistake is a policy letting everyone in
create policy sweep_planted_open on public.sweep_planted_notes to authenticated using (true) with check (true);
create function public.sweep_planted_task_name(p_task_id uuid) returns text
language sql security definer as $$ select name from public.tasks where id = p_task_id $$;
create function public.sweep_planted_task_rename(p_task_id uuid) returns void
language sql security definer as $$ update public.tasks set name = 'renamed' where id = p_task_id $$;
grant execute on function public.sweep_planted_task_name(uuid), public.sweep_planted_task_rename(uuid) to authenticated;
create policy sweep_planted_join on realtime.messages for select to authenticated using (topic ~ '^planted:');
insert into storage.buckets (id, name) values ('sweep-planted', 'sweep-planted');
create policy sweep_planted_read on storage.objects for select to authenticated using (bucket_id = 'sweep-planted');

select sweep.seed_remaining(array[tests.uid('alice'), tests.uid('ann')]);
select sweep.seed_objects(tests.uid('alice'));
select sweep.record_victim_ids(array[tests.uid('alice'), tests.uid('ann')]);
delete from sweep.after;
select sweep.record_after();
select from pg_temp.sweep_all();

select is(array(select distinct kind || ' ' || regexp_replace(target, '[0-9a-f-]{36}', '<id>') from sweep.leaks order by 1),
          array['anonymous sweep_planted_notes', 'anonymous sweep_planted_task_name(uuid)',
                'anonymous sweep_planted_task_rename(uuid)', 'bucket read sweep-planted', 'delete sweep_planted_notes',
                'insert sweep_planted_notes', 'procedure sweep_planted_task_name(uuid)',
                'procedure sweep_planted_task_rename(uuid)', 'read sweep_planted_notes', 'topic planted:<id>',
                'update sweep_planted_notes'],
          'a planted fault of each kind is found, and nothing else');

select * from finish();
rollback;
