/*
 * Holds the settings of the vocal chains as plain data: nine category titles, a table of single
 * presets and a table of families. A row joins a name, a category number and one text of key=value
 * items parted by semicolons. Nothing is computed or checked here, so a slip in a settings text
 * shows up later, when code takes the text apart: vocalVariants() does so through splitItems(),
 * which throws on an item without '='. The three functions share no state and can be called in any
 * order.
 */
#include "GeneratorData.h"

namespace quorvane::presetgen
{

// The position in this list ties a title to the category number of a row: 0 goes with Clean Pop
// Lead, 7 with Rage, 8 with Afrobeats and Reggaeton. A new title therefore belongs at the end. One
// put in at the front would shift the rows by a title, and Rage's 7 would then land on "PLUGG &
// HYPERPOP VOCAL CHAIN".
const std::vector<std::string>& vocalCategoryNames()
{
    // A function-local static is built on the first call, once even if several threads arrive
    // together, and lives until the program ends, so the returned reference stays good. It also
    // means that a static object in another source file can call this while it is being set up,
    // whatever the order of the files. The rows use numbers up to 8, so with fewer than nine
    // titles the highest of them would point past the end.
    static const std::vector<std::string> names = {"POP VOCAL CHAIN",
                                                   "RAP VOCAL CHAIN",
                                                   "R&B VOCAL CHAIN",
                                                   "CLOUD & LO-FI VOCAL CHAIN",
                                                   "DARK & EMO VOCAL CHAIN",
                                                   "MELODIC & ADLIB VOCAL CHAIN",
                                                   "PLUGG & HYPERPOP VOCAL CHAIN",
                                                   "RAGE VOCAL CHAIN",
                                                   "AFRO & LATIN VOCAL CHAIN"};
    return names;
}

// Each row is complete in itself, with no base preset to fall back on. The same sixteen items,
// tune to level, open the text in the same order, even where tune=0; items such as slaps, plate or
// layers follow where a row has them. Some eq lists recur letter for letter, as
// 1:240:-3,1:2500:1,1:5000:1.5,2:12000:6 does in Airy R&B here and in the Plugg family, but they
// are separate copies: a change to one row leaves the others as they were.
const std::vector<VocalSingle>& vocalSingles()
{
    // The compiler joins neighbouring string literals with nothing between them, and the breaks
    // fall anywhere, even inside a number: in Radio Ready, "e16=0." and "25:0.12" become
    // e16=0.25:0.12. A comma between two pieces would make them separate initialisers, and a space
    // at a break would become part of the text. Within a value, ':' parts the numbers of a tuple
    // and ',' parts tuples, so slaps=95:0.22:0,140:0.1:1 is two tuples of three. No ';' follows
    // the last item, because splitItems() would take the empty rest for an item and throw.
    static const std::vector<VocalSingle> rows = {
        {"Clean Pop Lead", 0,
         "tune=1;speed=12;trans=30;vib=0.5;human=0.5;amount=1;flex=0.3;key=-1;hpf=110;c1=-20:3:10:120:3;c2=4;"
         "drive=1.8;gritmix=0.25;exc=0.5;eq=1:250:-2.5,1:3000:2,2:10000:3;level=-19;double=0.15;slaps=60:0.1:"
         "0;plate=1.2:0.18:350:6000"},
        {"Radio Ready", 0,
         "tune=1;speed=10;trans=30;vib=0.5;human=0.5;amount=1;flex=0.3;key=-1;hpf=120;c1=-22:4:6:100:4;c2=6;"
         "drive=2.2;gritmix=0.3;exc=0.8;eq=1:220:-4,1:1200:-1,1:3800:3,2:9000:5;level=-18;double=0.2;e16=0."
         "25:0.12;plate=1.4:0.2:400:7000"},
        {"Trap Lead Tight", 1,
         "tune=1;speed=6;trans=20;vib=0.3;human=0.2;amount=1;flex=0.3;key=-1;hpf=120;c1=-22:4:5:90:4;c2=6;"
         "drive=2.2;gritmix=0.25;exc=0.6;eq=1:200:-3,1:1000:1.5,1:3200:3.5,2:8000:2;level=-18;slaps=45:0.12:"
         "0;room=0.25:0.1"},
        {"Airy R&B", 2,
         "tune=1;speed=25;trans=45;vib=0.7;human=0.6;amount=1;flex=0.3;key=-1;hpf=110;c1=-20:3:10:120:3;c2=3;"
         "drive=1.5;gritmix=0.15;exc=0.9;eq=1:240:-3,1:2500:1,1:5000:1.5,2:12000:6;level=-19;double=0.2;pp=1:"
         "0.35:0.15:0.7;plate=2.0:0.3:400:8000"},
        {"Warm Soul", 2,
         "tune=1;speed=35;trans=50;vib=0.8;human=0.7;amount=0.7;flex=0.3;key=-1;hpf=80;c1=-18:2.5:15:150:2;"
         "c2=3;drive=2.0;gritmix=0.3;exc=0.3;eq=1:160:2,1:420:-2.5,1:2400:1.5,2:8000:-1.5;level=-19;room=0.4:"
         "0.15;plate=1.6:0.18:250:4500"},
        {"Lo-Fi Bedroom", 3,
         "tune=1;speed=30;trans=45;vib=0.7;human=0.6;amount=0.8;flex=0.3;key=-1;hpf=150;c1=-20:3:10:120:3;c2="
         "4;drive=2.5;gritmix=0.4;exc=0.2;eq=1:160:2,1:420:-2.5,1:2400:1.5,2:8000:-1.5;level=-19;lp2=5500;"
         "chorus=0.15;tape=160:0.3:0.15;room=0.3:0.15"},
        {"Phone Filter", 1,
         "tune=1;speed=15;trans=35;vib=0.5;human=0.5;amount=1;flex=0.3;key=-1;hpf=200;c1=-22:4:5:80:4;c2=6;"
         "drive=3.0;gritmix=0.5;exc=0.2;eq=1:1500:6,1:3000:2;level=-20;hp2=700;lp2=3400;grit=2.5;slaps=80:0."
         "1:0"},
        {"Wide Hook Double", 0,
         "tune=1;speed=10;trans=30;vib=0.5;human=0.5;amount=1;flex=0.3;key=-1;hpf=110;c1=-20:3:10:120:3;c2=5;"
         "drive=2.0;gritmix=0.25;exc=0.7;eq=1:220:-4,1:1200:-1,1:3800:3,2:9000:5;level=-19;double=0.45;micro="
         "0.25;slaps=30:0.1:1;plate=1.8:0.25:350:6500"},
        {"Dark Melodic", 4,
         "tune=1;speed=12;trans=35;vib=0.5;human=0.5;amount=1;flex=0.3;key=-1;hpf=100;c1=-20:3:10:120:3;c2=4;"
         "drive=1.8;gritmix=0.25;exc=0.3;eq=1:300:-2,1:900:1,1:2800:-1.5,2:6000:-4;level=-19;double=0.2;"
         "flange=0.1;pp=0.75:0.4:0.18:0.75;plate=2.4:0.3:300:4000"},
        {"Bright Rap Verse", 1,
         "tune=1;speed=15;trans=35;vib=0.4;human=0.5;amount=1;flex=0.3;key=-1;hpf=120;c1=-22:4:4:80:4;c2=6;"
         "drive=2.2;gritmix=0.3;exc=0.8;eq=1:200:-3,1:1000:1.5,1:3200:3.5,2:8000:2;level=-18;slaps=40:0.08:0;"
         "room=0.2:0.08"},
        {"Whisper Adlib", 5,
         "tune=1;speed=20;trans=35;vib=0.5;human=0.5;amount=1;flex=0.3;key=-1;hpf=250;c1=-26:5:3:80:6;c2=6;"
         "drive=1.5;gritmix=0.1;exc=1.0;eq=1:240:-3,1:2500:1,1:5000:1.5,2:12000:6;level=-20;hp2=400;lp2=9000;"
         "dry=0.6;double=0.4;micro=0.35;pp=0.5:0.4:0.3:0.5;plate=2.5:0.4:500:9000"},
        {"Octave Up Adlib", 5,
         "tune=1;speed=8;trans=25;vib=0.5;human=0.5;amount=1;flex=0.3;key=-1;hpf=200;c1=-20:3:10:120:3;c2=5;"
         "drive=1.8;gritmix=0.25;exc=0.6;eq=1:220:-4,1:1200:-1,1:3800:3,2:9000:5;level=-20;hp2=300;lp2=8000;"
         "dry=0.6;layers=12:0.55;double=0.3;pp=0.5:0.35:0.3:0.6;plate=2.0:0.35:400:7000"},
        {"Octave Down Adlib", 4,
         "tune=1;speed=8;trans=25;vib=0.5;human=0.5;amount=1;flex=0.3;key=-1;hpf=120;c1=-20:3:10:120:3;c2=5;"
         "drive=2.0;gritmix=0.25;exc=0.3;eq=1:300:-2,1:900:1,1:2800:-1.5,2:6000:-4;level=-20;lp2=6000;dry=0."
         "6;layers=-12:0.6;double=0.25;thick=0.2;pp=1:0.35:0.25:0.6;plate=2.2:0.3:250:4500"},
        {"Big Plate Hook", 0,
         "tune=1;speed=12;trans=30;vib=0.5;human=0.5;amount=1;flex=0.3;key=-1;hpf=120;c1=-20:3:10:120:3;c2=5;"
         "drive=1.8;gritmix=0.25;exc=0.6;eq=1:250:-2.5,1:3000:2,2:10000:3;level=-20;double=0.3;pp=1:0.3:0.12:"
         "0.8;plate=3.0:0.45:400:6500"},
        {"Slap Back Rap", 1,
         "tune=1;speed=15;trans=35;vib=0.4;human=0.5;amount=1;flex=0.3;key=-1;hpf=110;c1=-22:4:5:90:4;c2=5;"
         "drive=2.4;gritmix=0.35;exc=0.6;eq=1:200:-3,1:1000:1.5,1:3200:3.5,2:8000:2;level=-18;slaps=95:0.22:"
         "0,140:0.1:1;room=0.2:0.06"},
        {"Ping Pong Adlib", 4,
         "tune=1;speed=10;trans=35;vib=0.5;human=0.5;amount=1;flex=0.3;key=-1;hpf=250;c1=-20:3:10:120:3;c2=5;"
         "drive=2.0;gritmix=0.25;exc=0.6;eq=1:220:-4,1:1200:-1,1:3800:3,2:9000:5;level=-20;hp2=400;lp2=7000;"
         "dry=0.55;double=0.3;pp=0.5:0.5:0.45:0.4;plate=1.8:0.25:500:6500"},
        {"Natural Podcast", 0,
         "tune=0;speed=15;trans=35;vib=0.5;human=0.5;amount=1;flex=0.3;key=-1;hpf=90;c1=-22:3:10:150:3;c2=3;"
         "drive=1.2;gritmix=0.05;exc=0.3;eq=1:300:-1.5,2:9000:1.5;level=-19;room=0.15:0.05"},
        {"Gritty Punk", 1,
         "tune=1;speed=20;trans=40;vib=0.6;human=0.5;amount=0.6;flex=0.3;key=-1;hpf=140;c1=-24:5:3:70:5;c2=8;"
         "drive=4.0;gritmix=0.6;exc=0.7;eq=1:200:-3,1:1000:1.5,1:3200:3.5,2:8000:2;level=-19;grit=3.0;double="
         "0.25;room=0.3:0.12"},
        {"Dreamy Shimmer", 5,
         "tune=1;speed=20;trans=40;vib=0.7;human=0.6;amount=1;flex=0.3;key=-1;hpf=150;c1=-20:3:10:120:3;c2=4;"
         "drive=1.5;gritmix=0.15;exc=0.8;eq=1:240:-3,1:2500:1,1:5000:1.5,2:12000:6;level=-20;hp2=250;dry=0.7;"
         "chorus=0.25;double=0.25;pp=0.75:0.45:0.25:0.6;plate=3.2:0.5:500:9000;shimmer=0.35"},
        {"Tape Echo Throw", 4,
         "tune=1;speed=12;trans=30;vib=0.5;human=0.5;amount=1;flex=0.3;key=-1;hpf=150;c1=-20:3:10:120:3;c2=5;"
         "drive=2.2;gritmix=0.35;exc=0.4;eq=1:160:2,1:420:-2.5,1:2400:1.5,2:8000:-1.5;level=-20;hp2=200;lp2="
         "7000;dry=0.8;tape=330:0.5:0.4;plate=1.8:0.2:300:5000"},
        {"Stacked Harmony", 2,
         "tune=1;speed=8;trans=25;vib=0.5;human=0.5;amount=1;flex=0.3;key=-1;hpf=200;c1=-20:3:10:120:3;c2=5;"
         "drive=1.8;gritmix=0.25;exc=0.6;eq=1:250:-2.5,1:3000:2,2:10000:3;level=-20;hp2=250;dry=0.7;layers=7:"
         "0.3,12:0.3,-12:0.25;double=0.35;micro=0.2;plate=2.4:0.35:400:6500"},
        {"Drill Lead", 1,
         "tune=1;speed=5;trans=20;vib=0.3;human=0.15;amount=1;flex=0.3;key=-1;hpf=130;c1=-23:4:4:80:4;c2=7;"
         "drive=2.6;gritmix=0.4;exc=0.6;eq=1:300:-2,1:900:1,1:2800:-1.5,2:6000:-4;level=-18;slaps=55:0.12:0;"
         "e16=0.3:0.12;room=0.25:0.08"},
        {"Boom Bap Verse", 1,
         "tune=0;speed=15;trans=35;vib=0.5;human=0.5;amount=1;flex=0.3;key=-1;hpf=100;c1=-21:4:8:120:4;c2=5;"
         "drive=2.4;gritmix=0.4;exc=0.4;eq=1:160:2,1:420:-2.5,1:2400:1.5,2:8000:-1.5;level=-18;slaps=75:0.1:"
         "0;room=0.3:0.1"},
        {"Choir Wash", 2,
         "tune=1;speed=15;trans=35;vib=0.6;human=0.5;amount=1;flex=0.3;key=-1;hpf=250;c1=-20:3:10:120:3;c2=4;"
         "drive=1.5;gritmix=0.1;exc=0.5;eq=1:240:-3,1:2500:1,1:5000:1.5,2:12000:6;level=-20;hp2=300;dry=0.45;"
         "layers=12:0.35,-12:0.35,7:0.25;chorus=0.35;double=0.4;plate=3.5:0.55:400:7000"},
        {"Megaphone", 1,
         "tune=1;speed=15;trans=35;vib=0.5;human=0.5;amount=1;flex=0.3;key=-1;hpf=300;c1=-24:6:3:70:6;c2=8;"
         "drive=4.5;gritmix=0.7;exc=0.3;eq=1:1500:6,1:3000:2;level=-20;hp2=900;lp2=4000;grit=4.0;room=0.2:0."
         "08"},
        {"Subtle Polish", 0,
         "tune=1;speed=30;trans=45;vib=0.8;human=0.7;amount=0.6;flex=0.3;key=-1;hpf=90;c1=-18:2:15:150:2;c2="
         "2.5;drive=1.3;gritmix=0.1;exc=0.4;eq=1:300:-1.5,2:9000:1.5;level=-19;room=0.2:0.06"},
        {"Autotune Hard", 0,
         "tune=1;speed=2;trans=10;vib=0.0;human=0.0;amount=1;flex=0.0;key=-1;hpf=120;c1=-20:3:10:120:3;c2=5;"
         "drive=2.0;gritmix=0.25;exc=0.6;eq=1:220:-4,1:1200:-1,1:3800:3,2:9000:5;level=-19;double=0.2;slaps="
         "50:0.1:0;plate=1.4:0.2:400:6500"},
        {"Autotune Natural", 0,
         "tune=1;speed=30;trans=45;vib=0.8;human=0.65;amount=0.9;flex=0.4;key=-1;hpf=100;c1=-20:3:10:120:3;"
         "c2=4;drive=1.6;gritmix=0.25;exc=0.5;eq=1:250:-2.5,1:3000:2,2:10000:3;level=-19;double=0.12;plate=1."
         "3:0.18:350:6000"}};
    return rows;
}

// These rows have the same form as the singles, but none contains double, micro, hp2, dry or
// layers. vocalVariants() appends those five without looking for an existing one, so a text that
// already had one could come out with the key twice. It sets further limits on a text: c2 and
// level must be single plain numbers, since changeBy() parses the whole value, and pp and tape
// need at least three numbers, plate and room at least two, since scaleTupleNumber() throws on a
// shorter tuple.
const std::vector<VocalFamily>& vocalFamilies()
{
    // As an example of how a row fares in vocalVariants(), the verse made from Melodic Trap has
    // c2=7 instead of 6, the third number of pp goes from 0.15 to 0.068 and the second of plate
    // from 0.22 to 0.099. An item that a row leaves out is not the same as one set to zero:
    // Reggaeton has no pp, so its verse and hook have none either, while its adlib gets a fixed
    // one.
    static const std::vector<VocalFamily> rows = {
        {"Melodic Trap", 5,
         "tune=1;speed=6;trans=20;vib=0.35;human=0.25;amount=1;flex=0.3;key=-1;hpf=120;c1=-22:4:5:90:4;c2=6;"
         "drive=2.0;gritmix=0.25;exc=0.7;eq=1:220:-4,1:1200:-1,1:3800:3,2:9000:5;level=-19;pp=0.75:0.3:0.15:"
         "0.7;plate=1.8:0.22:400:7000"},
        {"Plugg", 6,
         "tune=1;speed=4;trans=15;vib=0.2;human=0.1;amount=1;flex=0.3;key=-1;hpf=130;c1=-20:3:10:120:3;c2=5;"
         "drive=1.8;gritmix=0.25;exc=0.9;eq=1:240:-3,1:2500:1,1:5000:1.5,2:12000:6;level=-19;chorus=0.12;pp="
         "0.5:0.35:0.2:0.6;plate=2.4:0.3:450:9000"},
        {"Rage", 7,
         "tune=1;speed=2;trans=10;vib=0.0;human=0.0;amount=1;flex=0.0;key=-1;hpf=150;c1=-24:5:3:70:5;c2=8;"
         "drive=3.2;gritmix=0.5;exc=0.8;eq=1:200:-3,1:1000:1.5,1:3200:3.5,2:8000:2;level=-19;grit=2.0;slaps="
         "45:0.12:0;room=0.3:0.12"},
        {"Cloud Rap", 3,
         "tune=1;speed=10;trans=30;vib=0.5;human=0.5;amount=1;flex=0.3;key=-1;hpf=140;c1=-20:3:10:120:3;c2=4;"
         "drive=1.6;gritmix=0.15;exc=0.8;eq=1:240:-3,1:2500:1,1:5000:1.5,2:12000:6;level=-20;lp2=9000;chorus="
         "0.2;pp=1:0.45:0.22:0.6;plate=3.0:0.4:450:8000"},
        {"Emo Rap", 4,
         "tune=1;speed=8;trans=25;vib=0.4;human=0.3;amount=1;flex=0.3;key=-1;hpf=120;c1=-20:3:10:120:3;c2=5;"
         "drive=2.6;gritmix=0.4;exc=0.5;eq=1:300:-2,1:900:1,1:2800:-1.5,2:6000:-4;level=-19;flange=0.08;tape="
         "250:0.35:0.15;plate=2.2:0.28:300:5000"},
        {"Hyperpop", 6,
         "tune=1;speed=1;trans=5;vib=0.0;human=0.0;amount=1;flex=0.0;key=-1;hpf=180;c1=-24:5:3:60:5;c2=7;"
         "drive=2.8;gritmix=0.45;exc=1.2;eq=1:200:-3.5,1:800:-1,1:4200:3.5,2:10000:5.5;level=-20;chorus=0.2;"
         "slaps=35:0.1:1;plate=1.6:0.25:500:9000"},
        {"Afrobeats", 8,
         "tune=1;speed=12;trans=30;vib=0.5;human=0.4;amount=1;flex=0.3;key=-1;hpf=110;c1=-20:3:10:120:3;c2=4;"
         "drive=1.7;gritmix=0.2;exc=0.6;eq=1:250:-2.5,1:3000:2,2:10000:3;level=-19;slaps=70:0.1:1;pp=0.75:0."
         "3:0.14:0.8;plate=1.5:0.2:350:6500"},
        {"Reggaeton", 8,
         "tune=1;speed=8;trans=25;vib=0.4;human=0.3;amount=1;flex=0.3;key=-1;hpf=120;c1=-22:4:5:90:4;c2=5;"
         "drive=2.0;gritmix=0.25;exc=0.7;eq=1:200:-3,1:1000:1.5,1:3200:3.5,2:8000:2;level=-19;e16=0.25:0.1;"
         "plate=1.4:0.18:400:7000"},
        {"Neo Soul", 2,
         "tune=1;speed=40;trans=55;vib=0.9;human=0.8;amount=0.6;flex=0.5;key=-1;hpf=80;c1=-18:2.5:15:150:2;"
         "c2=3;drive=2.0;gritmix=0.3;exc=0.3;eq=1:160:2,1:420:-2.5,1:2400:1.5,2:8000:-1.5;level=-19;tape=140:"
         "0.25:0.1;room=0.4:0.15;plate=1.8:0.16:250:4500"},
        {"Gospel", 2,
         "tune=1;speed=35;trans=50;vib=0.9;human=0.7;amount=0.7;flex=0.5;key=-1;hpf=90;c1=-19:3:12:140:3;c2="
         "3;drive=1.6;gritmix=0.2;exc=0.5;eq=1:140:1.5,1:350:-2,1:2000:2,2:8500:1;level=-19;room=0.5:0.18;"
         "plate=2.6:0.26:300:6000"},
        {"Pop Punk", 0,
         "tune=1;speed=18;trans=35;vib=0.5;human=0.5;amount=0.7;flex=0.3;key=-1;hpf=140;c1=-24:5:3:70:5;c2=8;"
         "drive=3.5;gritmix=0.55;exc=0.7;eq=1:200:-3,1:1000:1.5,1:3200:3.5,2:8000:2;level=-19;grit=2.5;slaps="
         "90:0.14:0;room=0.3:0.12"},
        {"House Topline", 0,
         "tune=1;speed=14;trans=30;vib=0.6;human=0.5;amount=1;flex=0.3;key=-1;hpf=150;c1=-20:3:10:120:3;c2=4;"
         "drive=1.6;gritmix=0.25;exc=0.9;eq=1:200:-3.5,1:800:-1,1:4200:3.5,2:10000:5.5;level=-20;pp=0.75:0."
         "45:0.2:0.7;plate=2.8:0.32:450:8500"}};
    return rows;
}

} // namespace quorvane::presetgen
