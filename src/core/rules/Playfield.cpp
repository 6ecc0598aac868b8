#include "core/rules/Playfield.h"

#include "core/rules/Distance.h"

#include <cstddef>
#include <utility>

namespace
{
constexpr int kPickupMin = 30;
constexpr int kPickupMax = 210;

// An index from a quadrant list names a creature only when, taken as unsigned, it is below the
// number of creatures; this also rejects the -1 marks.
bool names(int entry, std::size_t count)
{
    return static_cast<std::size_t>(static_cast<unsigned>(entry)) < count;
}

Point awayFrom(const Point& velocity, int replaceZeroWith)
{
    Point v(-velocity.x, -velocity.y);
    if (v.x == 0) {
        v.x = replaceZeroWith;
    }
    if (v.y == 0) {
        v.y = replaceZeroWith;
    }
    return v;
}
} // namespace

void Playfield::startGame()
{
    startGame(character, demo);
}

void Playfield::startGame(int newCharacter, bool newDemo)
{
    clear();
    character = newCharacter;
    demo = newDemo;
    scoreHandedOn = false;
    handedOnScore = 0;
    pickupTaken = false;
    plagueLimit = kStartPlagueLimit;
    mutationLimit = kStartMutationLimit;
    score = Score();
    plagueBanner = false;
    mutationBanner = false;
    events.clear();

    pickup = std::make_unique<Segment>(Point(50, 50), TYPE_UNSET);
    placePickup();

    for (const Point& at : {Point(100, 100), Point(50, 50), Point(150, 150)}) {
        Creature creature(Segment(at, TYPE_UNSET));
        creature.velocity = Point(0, 0);
        creature.setType(character);
        creatures.push_back(creature);
    }

    // Starting sizes: every creature grows by eating a scratch segment at (100, 100), which also
    // leaves its target there. Whatever the character, the three creatures are a Strength one of
    // 3 segments, a Poison one of 5 and a Speed one of 7; only the player's one differs.
    Segment scratch(Point(100, 100), TYPE_UNSET);
    auto feed = [&scratch](Creature& creature, int type, int count) {
        scratch.type = type;
        for (int k = 0; k < count; ++k) {
            creature.eat(scratch);
        }
    };
    // For each character: the types of creatures 1 and 2 (each eats its own type), then how many
    // segments each of the three eats.
    struct Start {
        int character;
        int firstType;
        int secondType;
        int firstMeals;
        int secondMeals;
        int playerMeals;
    };
    static constexpr Start kStarts[] = {
        {TYPE_STRENGTH, TYPE_POISON, TYPE_SPEED, 4, 3, 1},
        {TYPE_POISON, TYPE_STRENGTH, TYPE_SPEED, 1, 3, 4},
        {TYPE_SPEED, TYPE_POISON, TYPE_STRENGTH, 4, 1, 3},
    };
    for (const Start& s : kStarts) {
        if (s.character != character) {
            continue;
        }
        Creature& first = creatures[1];
        first.setType(s.firstType);
        first.velocity = Point(1, -1);
        feed(first, s.firstType, s.firstMeals);
        Creature& second = creatures[2];
        second.setType(s.secondType);
        second.velocity = Point(-1, -1);
        feed(second, s.secondType, s.secondMeals);
        feed(creatures[0], character, s.playerMeals);
    }

    // In a demo creature 0 keeps the steering its type gave it.
    if (!demo) {
        creatures[0].steerMode = STEER_MANUAL;
    }
}

void Playfield::clear()
{
    for (std::vector<int>& list : quadrants) {
        list.clear();
    }
    pickup.reset();
    creatures.clear();
}

bool Playfield::isDemo() const
{
    return demo || (scoreHandedOn && handedOnScore != 0);
}

int Playfield::quadrantOf(int x, int y) const
{
    if (x < centre.x && y < centre.y) {
        return 0;
    }
    if (x >= centre.x && y <= centre.y) {
        return 1;
    }
    if (x < centre.x) {
        return 2;
    }
    return 3;
}

void Playfield::placePickup()
{
    if (!pickup) {
        return;
    }
    pickup->random.setRange(kPickupMin, kPickupMax);
    pickup->position.x = pickup->random.nextInt();
    pickup->position.y = pickup->random.nextInt();
    pickup->type = randomType(pickup->random);
}

Point Playfield::pickupPosition() const
{
    return pickup ? pickup->position : Point(0, 0);
}

void Playfield::worldPass()
{
    Point food = pickupPosition();
    int foodQuadrant = quadrantOf(food);
    for (std::vector<int>& list : quadrants) {
        list.clear();
    }

    for (std::size_t i = 0; i < creatures.size(); ++i) {
        Creature& creature = creatures[i];
        // A creature without segments has no head: it can neither eat nor be placed.
        if (creature.segments.empty()) {
            continue;
        }
        const Point head = creature.segments.front().position;
        const int h = quadrantOf(head);
        if (pickup && h == foodQuadrant && distanceSquared(head, food) <= reachSquared) {
            pickupTaken = true;
        }
        if (pickupTaken && pickup) {
            if (i == 0) {
                score.addPoints(static_cast<std::uint32_t>(pickup->type + 1));
            }
            creature.eat(*pickup);
            ++events.pickupsEaten;
            // Creatures after this one test against the new pickup, so several can eat in a pass.
            placePickup();
            food = pickup->position;
            foodQuadrant = quadrantOf(food);
            pickupTaken = false;
        }
        quadrants[static_cast<std::size_t>(h)].push_back(static_cast<int>(i));
    }

    for (std::vector<int>& list : quadrants) {
        bitePass(list);
    }
}

void Playfield::bitePass(std::vector<int>& list)
{
    // reachSquared below the margin would wrap around as an unsigned value and make every
    // segment of the quadrant bitable; then only touching positions bite.
    const std::uint32_t biteReach = reachSquared > kBiteMargin ? reachSquared - kBiteMargin : 0;
    const std::size_t length = list.size();

    for (std::size_t a = 0; a < length; ++a) {
        std::size_t n = length;
        std::size_t b = 0;
        while (b < n) {
            if (b == a || a >= list.size() || b >= list.size() || !names(list[a], creatures.size()) ||
                !names(list[b], creatures.size())) {
                ++b;
                continue;
            }
            const int attackerIndex = list[a];
            const int victimIndex = list[b];
            Creature& attacker = creatures[static_cast<std::size_t>(attackerIndex)];
            Creature& victim = creatures[static_cast<std::size_t>(victimIndex)];
            const Point head = attacker.segments.empty() ? Point(0, 0) : attacker.segments.front().position;
            std::size_t m = victim.segments.size();

            if (m > 0 && !attacker.segments.empty()) {
                std::size_t s = 0;
                for (;;) {
                    if (distanceSquared(head, victim.segments[s].position) <= biteReach) {
                        const Segment bitten = victim.segments[s];
                        if (attackerIndex == 0) {
                            score.addPoints(static_cast<std::uint32_t>(bitten.type + 1));
                        }
                        // The player's creature loses every segment in reach; any other creature
                        // loses one per attacker.
                        const bool goOn = victimIndex == 0;
                        if (goOn) {
                            score.setMultiplier(1);
                            ++events.playerBitten;
                        }
                        ++events.bites;
                        attacker.eat(bitten);
                        victim.removeSegment(s);
                        --m;
                        if (!goOn) {
                            break;
                        }
                    }
                    // After a removal the segment that moved into index s is not tested.
                    if (s + 1 < m) {
                        ++s;
                    } else {
                        break;
                    }
                }
            }
            if (m > 0) {
                ++b;
                continue;
            }
            creatureDied(victimIndex);
            --n;
            list[b] = -1;
            ++b;
        }
    }
}

void Playfield::creatureDied(int index)
{
    ++events.deaths;
    if (!isDemo()) {
        scoreHandedOn = true;
        handedOnScore = score.points;
        events.gameOver = true;
        events.finalScore = score.points;
    }
    creatures.erase(creatures.begin() + index);
}

void Playfield::chooseTarget(int i)
{
    if (i <= 0 || !names(i, creatures.size()) || !pickup) {
        return;
    }
    Creature& creature = creatures[static_cast<std::size_t>(i)];
    if (creature.segments.empty()) {
        return;
    }
    const std::vector<int>& list =
        quadrants[static_cast<std::size_t>(quadrantOf(creature.segments.front().position))];
    const std::size_t n = list.size();
    const std::size_t len = creature.segments.size();

    switch (creature.segments.front().type) {
    case TYPE_POISON:
        creature.steerMode = STEER_FORAGE;
        creature.target = pickup->position;
        break;
    case TYPE_STRENGTH:
        creature.target = (len <= 4 || n <= 1) ? pickup->position : scanQuadrant(list, i, true);
        creature.steerMode = STEER_HUNT;
        break;
    case TYPE_SPEED:
        creature.target = (len > 7 || n <= 1) ? pickup->position : scanQuadrant(list, i, false);
        creature.steerMode = STEER_FLEE;
        break;
    default: break;
    }
}

// Walks the quadrant list for a target. A candidate (a tail when hunting, a head when fleeing)
// counts only when it lies within reach of the current choice, which starts at (0, 0). Entries
// that name no creature shorten the walk by one; the last entry is never examined; and the list
// position equal to the creature's own index is passed over, which sends a hunter back to the
// pickup.
Point Playfield::scanQuadrant(const std::vector<int>& list, int self, bool tails) const
{
    Point choice(0, 0);
    int n = static_cast<int>(list.size());
    int k = 0;
    for (;;) {
        const int e = list[static_cast<std::size_t>(k)];
        if (names(e, creatures.size()) && !creatures[static_cast<std::size_t>(e)].segments.empty()) {
            const Creature& other = creatures[static_cast<std::size_t>(e)];
            const Point p = tails ? other.segments.back().position : other.segments.front().position;
            if (distanceSquared(p, choice) < reachSquared) {
                choice = p;
            }
        } else {
            --n;
        }
        ++k;
        if (k >= n - 1) {
            return choice;
        }
        while (k == self) {
            if (tails) {
                choice = pickup->position;
            }
            ++k;
            if (k >= n - 1) {
                return choice;
            }
        }
    }
}

void Playfield::movePass()
{
    const std::size_t count = creatures.size();
    for (std::size_t i = 0; i < count && i < creatures.size(); ++i) {
        if (i >= 1) {
            chooseTarget(static_cast<int>(i));
        }
        creatures[i].move();
    }
}

void Playfield::step()
{
    worldPass();
    movePass();
}

void Playfield::populationCheck()
{
    const std::size_t c = creatures.size();
    if (c > plagueLimit) {
        ++events.plagues;
        plagueLimit += 1;
        std::size_t remove = plagueLimit / 2;
        // The plague always leaves creature 0; the guard only matters for limits set by hand.
        if (remove >= c) {
            remove = c - 1;
        }
        creatures.erase(creatures.end() - static_cast<std::ptrdiff_t>(remove), creatures.end());
        plagueBanner = true;
    } else if (c > mutationLimit) {
        ++events.mutations;
        mutationLimit += 2;
        if (c > 4) {
            creatures.erase(creatures.end() - 3, creatures.end());
        }
        for (Creature& creature : creatures) {
            creature.mutate();
        }
        mutationBanner = true;
    }
}

void Playfield::divisionPass()
{
    for (std::size_t i = 0; i < creatures.size(); ++i) {
        Creature& parent = creatures[i];
        if (parent.segments.size() <= parent.divideLength) {
            continue;
        }
        ++events.divisions;
        score.raiseMultiplier();

        // Every other segment goes, starting with the head: removing index k of the shrinking
        // list for k = 0 .. half-1 takes those that stood at 0, 2, 4, ...
        const std::size_t half = parent.segments.size() / 2;
        for (std::size_t k = 0; k < half; ++k) {
            parent.removeSegment(k);
        }

        const std::size_t kept = parent.segments.size();
        const Point tail = parent.segments.back().position;
        const Point v = parent.velocity;
        const int length = static_cast<int>(kept);
        Creature child(tail.x - v.x * length, tail.y - v.y * length);
        child.setType(parent.headType());
        child.divideLength = 20;
        for (std::size_t k = 0; k < kept / 5; ++k) {
            child.eat(parent.segments[k]);
        }
        child.velocity = awayFrom(v, 1);

        // The points are still those from before the division.
        parent.setType(parent.dominantType());
        if (i == 0) {
            parent.steerMode = STEER_MANUAL;
        }
        parent.divideLength += 5;
        if (parent.velocity.x == 0) {
            parent.velocity.x = -1;
        }
        if (parent.velocity.y == 0) {
            parent.velocity.y = -1;
        }
        // Appended last: growing the vector may move the parent.
        creatures.push_back(std::move(child));
    }
}
