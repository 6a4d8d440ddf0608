-- The isolation sweep: every table and view the REST interface serves, every
-- procedure authenticated may call, every private channel topic and every
-- storage bucket, probed by a member of another account against a populated
-- account, and by the anonymous role. It enumerates the catalogue, so a new
-- table, procedure, topic or bucket is swept as soon as it exists; a table
-- the generic fixture cannot fill, a procedure or bucket the victim's own
-- member cannot get past and a channel policy whose topic it cannot read fail
-- too, so that nothing stays unswept unnoticed. What the generic values
-- cannot guess goes into helpers/isolation_sweep_hints.sql (see README.md).
begin;
select * from no_plan();
\ir helpers/isolation_sweep.sql
\ir helpers/isolation_sweep_hints.sql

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
  delete from sweep.reach;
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
select diag(format('isolation sweep: %s tables, %s procedures (%s accept the owner''s call), %s topic patterns, %s buckets swept; '
                   '%s not reached by the owner either, listed in the hints; %s leaks found',
  :'tables', :'procedures', :'accepted', :'topics', :'buckets', (select count(*) from sweep.unreached), (select count(*) from sweep.leaks)));

-- A probe the victim's own member cannot get past shows nothing of the
-- outsider: each is reached, or listed in the hints with why.
select is(array(select format('%s %s: %s', kind, target, error) from sweep.reach r
                where not reached and not exists (select 1 from sweep.unreached u where (u.kind, u.target) = (r.kind, r.target))
                order by 1), '{}',
          'every procedure, topic and bucket is reached by the victim''s own member, or listed as unreached with why');
select is(array(select kind || ' ' || target from sweep.unreached u
                where not exists (select 1 from sweep.reach r where (r.kind, r.target) = (u.kind, u.target) and not r.reached)
                order by 1), '{}',
          'nothing listed as unreached is reached now or gone');
select is(array(select sweep.policies_without_prefix()::text), '{}',
          'every private channel policy names the topic prefix it accepts');
select is(array(select format('column %s.%s', rel, column_name) from sweep.column_values h
                where not exists (select 1 from pg_attribute a where a.attrelid = h.rel and a.attname = h.column_name and not a.attisdropped)
                union all
                select format('argument %s.%s', proc_name, argument_name) from sweep.argument_values h
                where not exists (select 1 from pg_proc f where f.pronamespace = 'public'::regnamespace and f.proname = h.proc_name
                                    and h.argument_name = any(f.proargnames))
                union all
                select format('bucket %s', bucket) from sweep.bucket_paths h where not exists (select 1 from storage.buckets b where b.id = h.bucket)
                order by 1), '{}',
          'every hint names a column, argument or bucket that exists');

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

-- And what the sweep could not reach: a procedure that refuses its owner
-- too, a bucket no member may write to, a channel policy whose topic the
-- sweep cannot read.
create function public.sweep_planted_refusing(p_task_id uuid) returns void
language plpgsql as $$ begin raise exception 'refused'; end $$;
revoke execute on function public.sweep_planted_refusing(uuid) from public, anon;
grant execute on function public.sweep_planted_refusing(uuid) to authenticated;
create policy sweep_planted_unread on realtime.messages for select to authenticated using (starts_with(topic, 'hidden' || ':'));
select from pg_temp.sweep_all();
select is(array(select r.kind || ' ' || r.target from sweep.reach r
                where not r.reached and not exists (select 1 from sweep.unreached u where (u.kind, u.target) = (r.kind, r.target))
                order by 1),
          array['bucket sweep-planted', 'procedure sweep_planted_refusing'],
          'a planted procedure and bucket the owner cannot reach are found');
select is(array(select sweep.policies_without_prefix()::text), array['sweep_planted_unread'],
          'a planted channel policy without a readable topic prefix is found');

select * from finish();
rollback;
